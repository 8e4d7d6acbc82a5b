#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "compare/compare_mode.h"
#include "platform/sdl/window_renderer.h"
#include "report/output_format.h"
#include "text/messages.h"

namespace nopeustesti {

// What the command line asks the program to do.
enum class CommandAction {
  OpenWindow,
  ShowHelp,
  ShowVersion,
  Measure,    // --measure: repeated runs without a window
  ShowTable,  // --table: the saved results in the terminal
  Compare,    // --compare FILE...: measuring exports compared
};

// Where the results file is kept.
enum class ResultsFolder {
  Current,   // the current directory, as when started with no options
  Given,     // -C DIR
  DataHome,  // --data-home: $XDG_DATA_HOME/nopeustesti
};

struct CommandLineOptions {
  CommandAction action = CommandAction::OpenWindow;
  ResultsFolder results_folder = ResultsFolder::Current;
  std::string folder;   // the folder of -C
  int runs = 0;         // --runs=N with --measure: counted runs; 0 when not given
  int warmup_runs = 1;  // --warmup=N with --measure
  int copies = 0;       // --jobs=N with --measure: copies at once; 0 when not given
  // --export-json, --export-csv and --export-markdown with --measure, in the order given.
  std::vector<std::pair<OutputFormat, std::string>> exports;
  // --compare: the exports and folders, --alpha, --no-pool, --sort=total, --plot.
  CompareRequest compare;
  OutputFormat format = OutputFormat::Text;     // --json with --measure or --table
  std::optional<std::string> save_description;  // --save, as code page 437
  std::optional<std::string> description;       // --description, as code page 437
  int invocations = 0;  // --invocations=K with --measure: fresh processes; 0 when not given
  std::optional<std::chrono::milliseconds> pause;  // --pause between them
  // --lock-wait: how long a save waits for another one to finish with the results file;
  // nothing when not given, and each mode keeps its own wait.
  std::optional<std::chrono::milliseconds> lock_wait;
  // --renderer: how the window puts its frames on the screen.
  WindowRenderer renderer = WindowRenderer::Surface;
};

// --jobs=all: as many copies as the processors this process may run on.
inline constexpr int kCopiesOnEveryProcessor = -1;

// An unknown option, a missing option argument, a stray argument or options that exclude each
// other: one line naming the problem, without the program's name or the hint. An argument it
// quotes has its control bytes escaped, ready for a terminal.
struct UsageError {
  std::string message;
};

using ParsedCommandLine = std::variant<CommandLineOptions, UsageError>;

// Parses the arguments with getopt_long, GNU style (options may be abbreviated and mixed with
// arguments; "--" ends them). --help and --version take effect where they stand, as in the GNU
// tools: what follows them is not looked at.
ParsedCommandLine parseCommandLine(int argc, char* argv[]);

// The text of --help and of --version, each ending in a line end.
std::string helpText();
std::string versionText();

// The hint that follows a usage error, for tr().
inline constexpr const char* kUsageHint = N_("Try 'nopeustesti --help' for more information.");

}  // namespace nopeustesti
