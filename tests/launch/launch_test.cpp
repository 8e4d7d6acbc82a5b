/*
 * Checks the step between the command line and the running program: how parsed options become a
 * MeasureRequest or the window's settings, and what prepareLaunch decides. Most checks run
 * prepareLaunch inside the test process through launched(), which captures both output streams. An
 * empty exit_status means that the window is to be opened; a value means that the program ends
 * with it. prepareLaunch may change the current directory and reads the environment, both shared
 * by the whole process, so the tests that touch them put them back.
 */
#include "launch/launch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/captured_output.h"
#include "support/export_file.h"
#include "support/temp_dir.h"

namespace nopeustesti::testing {
namespace {

using namespace std::chrono_literals;

// getopt_long permutes its argv, so every parse gets fresh, writable copies.
class Arguments {
 public:
  // Fills storage_ completely before taking pointers into it, as growth could move the strings.
  // Index 0 is the program name, which getopt skips.
  explicit Arguments(const std::vector<std::string>& arguments) : storage_{"nopeustesti"} {
    storage_.insert(storage_.end(), arguments.begin(), arguments.end());
    for (std::string& argument : storage_) argv_.push_back(argument.data());
    argv_.push_back(nullptr);
  }
  int argc() const { return static_cast<int>(storage_.size()); }
  // Not const, because getopt_long reorders the pointers while it reads them.
  char** argv() { return argv_.data(); }

 private:
  // Must not change after construction, and the object should be used where it was built: argv_
  // points into these strings.
  std::vector<std::string> storage_;
  std::vector<char*> argv_;
};

// For lines that must be accepted: std::get throws on a UsageError, which fails the calling test.
// The options are returned by value and outlive the argv they were read from.
CommandLineOptions optionsOf(const std::vector<std::string>& arguments) {
  Arguments line(arguments);
  const ParsedCommandLine parsed = parseCommandLine(line.argc(), line.argv());
  return std::get<CommandLineOptions>(parsed);
}

TEST(MeasureRequestFor, CarriesTheOptionsAndTheFolderAsNamed) {
  const MeasureRequest request = measureRequestFor(
      optionsOf({"--measure", "--runs=3", "--json", "--save=Kone", "--lock-wait=0.5"}),
      "tulokset/");
  EXPECT_EQ(request.plan.counted_runs, 3);
  // Not given on the line, so this is the default of one warm-up run, kept apart from the three
  // counted ones.
  EXPECT_EQ(request.plan.warmup_runs, 1);
  EXPECT_EQ(request.format, OutputFormat::Json);
  EXPECT_EQ(request.save_description, "Kone");
  EXPECT_EQ(request.shown_folder, "tulokset/");
  EXPECT_EQ(request.folder, ".");  // the program has entered the folder by then
  EXPECT_EQ(request.lock_wait, 500ms);
}

TEST(MeasureRequestFor, WaitsAMinuteForTheLockUnlessTold) {
  // The parser leaves the wait empty when it is not given; the minute is filled in by
  // measureRequestFor.
  EXPECT_EQ(measureRequestFor(optionsOf({"--measure", "--save=Kone"}), "").lock_wait, 60s);
}

TEST(ProgramSettingsFor, KeepsTheSavesOwnWaitUnlessTold) {
  // Unlike a measurement, the window's settings keep the wait empty, so the default is not fixed
  // at this point. A given 2.25 s passes through as 2250 ms.
  EXPECT_EQ(programSettingsFor(optionsOf({}), "").lock_wait, std::nullopt);
  EXPECT_EQ(programSettingsFor(optionsOf({"--lock-wait=2.25"}), "").lock_wait, 2250ms);
}

struct Launched {
  Launch launch;
  CapturedOutput printed;
};

// Runs prepareLaunch with its output captured. A stream passed as out replaces only standard
// output, so printed.out then stays empty while errors are still captured. The defaults describe
// the full build started from a terminal.
Launched launched(const std::vector<std::string>& arguments, std::FILE* out = nullptr,
                  Build build = Build::WithWindow, StartedFrom from = StartedFrom::Terminal) {
  Launched result;
  result.printed = captureOutput([&](std::FILE* captured_out, std::FILE* err) {
    Arguments line(arguments);
    result.launch =
        prepareLaunch(line.argc(), line.argv(), out ? out : captured_out, err, build, from);
    // The callback has to return a number, and -1 stands for no exit status. The tests read
    // launch.exit_status itself, where the empty case stays distinct.
    return result.launch.exit_status.value_or(-1);
  });
  return result;
}

TEST(PrepareLaunch, OpensTheWindowWithTheSettingsOfTheOptions) {
  const Launched plain = launched({});
  EXPECT_EQ(plain.launch.exit_status, std::nullopt);
  EXPECT_EQ(plain.launch.program.folder, ".");
  EXPECT_EQ(plain.launch.program.lock_wait, std::nullopt);
  // Both streams are joined, so one check shows that nothing was printed on either.
  EXPECT_EQ(plain.printed.out + plain.printed.err, "");

  EXPECT_EQ(launched({"--lock-wait=30"}).launch.program.lock_wait, 30s);
}

TEST(PrepareLaunch, OpensTheWindowWithTheRendererAskedFor) {
  EXPECT_EQ(launched({}).launch.renderer, WindowRenderer::Surface);
  EXPECT_EQ(launched({"--renderer=gl"}).launch.renderer, WindowRenderer::Gl);
  EXPECT_EQ(launched({"--renderer=surface"}).launch.renderer, WindowRenderer::Surface);
}

TEST(PrepareLaunch, HelpAndVersionThatCannotBeWrittenEndWithOne) {
#ifdef _WIN32
  GTEST_SKIP() << "/dev/full is a POSIX special file";
#endif
  // On Linux, writes to /dev/full fail with "no space left". The text may first wait in the stdio
  // buffer, so the error can appear as late as the flush; prepareLaunch must have noticed it
  // before it returns, as fclose here comes too late to change the status.
  for (const char* option : {"--help", "--version"}) {
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    const Launched ended = launched({option}, full);
    std::fclose(full);
    EXPECT_EQ(ended.launch.exit_status, 1) << option;
    EXPECT_EQ(ended.printed.err, "nopeustesti: write error: No space left on device\n") << option;
  }
}

TEST(PrepareLaunch, HelpThatIsWrittenEndsWithZero) {
  const Launched ended = launched({"--help"});
  EXPECT_EQ(ended.launch.exit_status, 0);
  EXPECT_EQ(ended.printed.out, helpText());
  EXPECT_EQ(ended.printed.err, "");
}

// Expected whole by both tests of a build without the window, line break included.
constexpr const char* kNoWindowMessage =
    "nopeustesti: this build has no window, only the terminal modes --measure, --table and "
    "--compare (see --help); the window is in the package nopeustesti\n";

// Every way of asking for the window, in a build without it: refused with the package that has
// one, before the folder it names is made or entered.
TEST(PrepareLaunch, ABuildWithoutTheWindowRefusesItBeforeAnyFolderIsMade) {
  const TempDir dir;
  // Two levels deep, so that making the folder would also have to make tulokset; checking that
  // parent below shows that neither level exists.
  const std::string folder = dir.file("tulokset/uusi");
  const std::filesystem::path start = std::filesystem::current_path();
  // The empty list is a plain start without options, which asks for the window too.
  const std::vector<std::vector<std::string>> asks = {
      {}, {"-C", folder}, {"--directory=" + folder}, {"--renderer=gl"}, {"--lock-wait=3"}};
  for (const auto& arguments : asks) {
    const Launched refused = launched(arguments, nullptr, Build::TerminalOnly);
    const std::string shown = arguments.empty() ? "(no options)" : arguments.front();
    EXPECT_EQ(refused.launch.exit_status, 1) << shown;
    EXPECT_EQ(refused.printed.err, kNoWindowMessage) << shown;
    EXPECT_EQ(refused.printed.out, "") << shown;
    EXPECT_FALSE(std::filesystem::exists(dir.file("tulokset"))) << shown;
    EXPECT_EQ(std::filesystem::current_path(), start) << shown;
  }
}

// Where the data home comes from: %LOCALAPPDATA% on Windows, $XDG_DATA_HOME elsewhere.
#ifdef _WIN32
constexpr const char* kDataHomeVariable = "LOCALAPPDATA";
#else
constexpr const char* kDataHomeVariable = "XDG_DATA_HOME";
#endif

TEST(PrepareLaunch, ABuildWithoutTheWindowRefusesTheDataHomeBeforeMakingIt) {
  const TempDir dir;
  const char* old_data_home = std::getenv(kDataHomeVariable);
  // Copied, because the setenv below may overwrite or free the text that getenv points to.
  const std::string kept = old_data_home ? old_data_home : "";
  ::setenv(kDataHomeVariable, dir.file("data").c_str(), 1);
  const Launched refused = launched({"--data-home"}, nullptr, Build::TerminalOnly);
  // A variable that was unset is removed again and not left empty; the pointer is tested only for
  // null here, and the text comes from the copy.
  if (old_data_home) {
    ::setenv(kDataHomeVariable, kept.c_str(), 1);
  } else {
    ::unsetenv(kDataHomeVariable);
  }
  EXPECT_EQ(refused.launch.exit_status, 1);
  EXPECT_EQ(refused.printed.err, kNoWindowMessage);
  EXPECT_FALSE(std::filesystem::exists(dir.file("data")));
}

// Started from the desktop, the window keeps its results in the data home, made when missing,
// unless -C names a folder; from a terminal, in the current directory.
TEST(PrepareLaunch, FromTheDesktopTheResultsAreInTheDataHome) {
  const TempDir dir;
  const std::filesystem::path start = std::filesystem::current_path();
  const char* old_data_home = std::getenv(kDataHomeVariable);
  const std::string kept = old_data_home ? old_data_home : "";
  ::setenv(kDataHomeVariable, dir.file("data").c_str(), 1);
  // The launch enters the folder it chooses, so the current directory is read right after each
  // call and set back to start before the next one. The checks come at the end, when the directory
  // and the variable have been restored.
  const Launched from_desktop = launched({}, nullptr, Build::WithWindow, StartedFrom::Desktop);
  const std::filesystem::path desktop_folder = std::filesystem::current_path();
  std::filesystem::current_path(start);
  const Launched given =
      launched({"-C", dir.file("given")}, nullptr, Build::WithWindow, StartedFrom::Desktop);
  const std::filesystem::path given_folder = std::filesystem::current_path();
  std::filesystem::current_path(start);
  const Launched from_terminal = launched({});
  const std::filesystem::path terminal_folder = std::filesystem::current_path();
  if (old_data_home) {
    ::setenv(kDataHomeVariable, kept.c_str(), 1);
  } else {
    ::unsetenv(kDataHomeVariable);
  }
  EXPECT_EQ(from_desktop.launch.exit_status, std::nullopt) << from_desktop.printed.err;
  // Built with the path operator, so that the separator before nopeustesti is the one the platform
  // uses.
  EXPECT_EQ(from_desktop.launch.program.shown_folder,
            (std::filesystem::path(dir.file("data")) / "nopeustesti").string());
  EXPECT_EQ(desktop_folder, std::filesystem::path(dir.file("data/nopeustesti")));
  EXPECT_EQ(given.launch.program.shown_folder, dir.file("given"));
  EXPECT_EQ(given_folder, std::filesystem::path(dir.file("given")));
  // An empty name means that no folder was chosen and the program stays where it was started.
  EXPECT_EQ(from_terminal.launch.program.shown_folder, "");
  EXPECT_EQ(terminal_folder, start);
}

// What the build has runs as in the build with the window: the help, the version, and the
// terminal modes, a comparison among them.
TEST(PrepareLaunch, ABuildWithoutTheWindowRunsTheTerminalModes) {
  for (const char* option : {"--help", "--version"}) {
    const Launched shown = launched({option}, nullptr, Build::TerminalOnly);
    EXPECT_EQ(shown.launch.exit_status, 0) << option;
    // The same option is run in the full build for comparison, so the expected text need not be
    // repeated here.
    EXPECT_EQ(shown.printed.out, launched({option}).printed.out) << option;
    EXPECT_EQ(shown.printed.err, "") << option;
  }
  const TempDir dir;
  // Real export files are needed because prepareLaunch carries out the comparison itself and
  // returns its status. The two exports differ in machine, description and times.
  dir.write("a.json", exportJson(machineExport("kone1", "Kone A", spreadTimes(100, 1, 10))));
  dir.write("b.json", exportJson(machineExport("kone2", "Kone B", spreadTimes(50, 1, 10))));
  const Launched compared =
      launched({"--compare", "--json", dir.file("a.json"), dir.file("b.json")}, nullptr,
               Build::TerminalOnly);
  EXPECT_EQ(compared.launch.exit_status, 0) << compared.printed.err;
  // The quotes belong to the searched text: in JSON output the description appears as a quoted
  // string. On failure the whole output is shown.
  EXPECT_NE(compared.printed.out.find("\"Kone B\""), std::string::npos) << compared.printed.out;
}

}  // namespace
}  // namespace nopeustesti::testing
