#include "shell/launch.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "cli/measure_mode.h"
#include "cli/table_listing.h"
#include "results/result_record.h"
#include "shell/command_line.h"
#include "shell/results_folder.h"

namespace nopeustesti {

namespace {

constexpr int kExitUsage = 2;

// $HOME, or the home folder of the user's account when it is not set.
const char* homeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return home;
  const passwd* account = getpwuid(getuid());
  return account != nullptr ? account->pw_dir : nullptr;
}

// A help or version text that could not be written (standard output closed or on a full disk)
// is a failure, as in the GNU tools.
int printed(const std::string& text, std::FILE* out) {
  const bool written = std::fputs(text.c_str(), out) >= 0 && std::fflush(out) == 0;
  return written ? EXIT_SUCCESS : EXIT_FAILURE;
}

std::optional<int> enterFolderOf(const CommandLineOptions& options, std::FILE* err) {
  std::string folder;
  switch (options.results_folder) {
    case ResultsFolder::Current:
      return std::nullopt;
    case ResultsFolder::Given:
      folder = options.directory;
      break;
    case ResultsFolder::DataHome: {
      const auto data_home = dataHomeFolder(std::getenv("XDG_DATA_HOME"), homeFolder());
      if (!data_home) {
        std::fprintf(err, "nopeustesti: cannot find the home folder for --data-home\n");
        return EXIT_FAILURE;
      }
      folder = *data_home;
      break;
    }
  }
  std::string error;
  if (!enterResultsFolder(folder, &error)) {
    std::fprintf(err, "nopeustesti: %s\n", error.c_str());
    return EXIT_FAILURE;
  }
  return std::nullopt;
}

// The results file as the user named it, for the messages of --table: in the folder of -C as
// typed, in the data home, or as the bare name in the current folder.
std::string shownResultsFile(const CommandLineOptions& options) {
  std::string folder;
  if (options.results_folder == ResultsFolder::Given) {
    folder = options.directory;
  } else if (options.results_folder == ResultsFolder::DataHome) {
    folder = dataHomeFolder(std::getenv("XDG_DATA_HOME"), homeFolder()).value_or("");
  }
  if (!folder.empty() && folder.back() != '/') folder.push_back('/');
  return folder + std::string(kResultsFileName);
}

}  // namespace

std::optional<int> prepareLaunch(int argc, char* argv[], std::FILE* out, std::FILE* err) {
  const ParsedCommandLine parsed = parseCommandLine(argc, argv);
  if (const auto* usage = std::get_if<UsageError>(&parsed)) {
    std::fprintf(err, "nopeustesti: %s\n%s\n", usage->message.c_str(), kUsageHint);
    return kExitUsage;
  }
  const auto& options = std::get<CommandLineOptions>(parsed);
  switch (options.action) {
    case CommandAction::ShowHelp:
      return printed(helpText(), out);
    case CommandAction::ShowVersion:
      return printed(versionText(), out);
    case CommandAction::OpenWindow:
    case CommandAction::Measure:
    case CommandAction::ShowTable:
      break;
  }
  if (const auto status = enterFolderOf(options, err)) return status;
  if (options.action == CommandAction::Measure) {
    MeasureRequest request;
    request.runs = options.runs;
    request.json = options.json;
    request.save_description = options.save_description;
    return runMeasurement(request, out, err);
  }
  if (options.action == CommandAction::ShowTable) {
    return printResultsTable(".", shownResultsFile(options),
                             options.json ? ListingFormat::Json : ListingFormat::Text, out, err);
  }
  return std::nullopt;
}

}  // namespace nopeustesti
