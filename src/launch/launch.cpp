#include "launch/launch.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include "compare/chart_support.h"
#include "compare/compare_mode.h"
#include "files/paths.h"
#include "launch/checked_output.h"
#include "launch/command_line.h"
#include "launch/option_values.h"
#include "launch/output_targets.h"
#include "launch/results_folder.h"
#include "listing/table_listing.h"
#include "measure/measure_copies.h"
#include "measure/measure_invocations.h"
#include "measure/measure_mode.h"
#include "measure/processor_topology.h"
#include "run_data/result_record.h"
#include "text/messages.h"
#include "text/terminal_text.h"

namespace nopeustesti {

namespace {

Launch endedByUsageError(const UsageError& usage, std::FILE* err) {
  std::fprintf(err, "nopeustesti: %s\n%s\n", usage.message.c_str(), tr(kUsageHint));
  return {kExitUsage, {}};
}

const char* nameOf(ChartFormat format) {
  switch (format) {
    case ChartFormat::Png:
      return "PNG";
    case ChartFormat::Svg:
      return "SVG";
    case ChartFormat::Pdf:
      return "PDF";
  }
  return "";
}

// What the options ask and this build cannot do, said with the package that can: the window,
// or a chart in a format it does not draw (a build without cairo).
std::optional<std::string> beyondThisBuild(const CommandLineOptions& options, Build build) {
  if (options.action == CommandAction::OpenWindow && build == Build::TerminalOnly) {
    return std::string(
        tr("this build has no window, only the terminal modes --measure, --table and --compare "
           "(see --help); the window is in the package nopeustesti"));
  }
  if (const auto& chart = options.compare.plot_path;
      chart && options.action == CommandAction::Compare) {
    if (const auto format = chartFormatFor(*chart); format && !canDrawChart(*format)) {
      return formatted(tr("this build draws no %s chart for --plot, since it was built without "
                          "cairo; the package nopeustesti draws one"),
                       nameOf(*format));
    }
  }
  return std::nullopt;
}

// Makes the folder the options name the current directory, and gives the folder as the user
// named it, for messages ("" for the current directory).
Result<std::string> enterFolderOf(const CommandLineOptions& options) {
  std::string folder;
  switch (options.results_folder) {
    case ResultsFolder::Current:
      return folder;
    case ResultsFolder::Given:
      folder = options.folder;
      break;
    case ResultsFolder::DataHome: {
      const auto data_home = dataHomeOfThisSystem();
      if (!data_home) {
        return Problem{noDataHomeMessage()};
      }
      folder = *data_home;
      break;
    }
  }
  if (const Result<void> entered = enterResultsFolder(folder); !entered) {
    return Problem{withControlBytesEscaped(entered.message()), entered.exitStatus()};
  }
  return folder;
}

// Runs a mode that needs no window, printing on out; its exit status.
int runWithoutWindow(const CommandLineOptions& options, const std::string& shown_folder,
                     std::FILE* out, std::FILE* err) {
  switch (options.action) {
    // Whether these reached standard output is told at the end, as for the modes' output.
    case CommandAction::ShowHelp:
      std::fputs(helpText().c_str(), out);
      return EXIT_SUCCESS;
    case CommandAction::ShowVersion:
      std::fputs(versionText().c_str(), out);
      return EXIT_SUCCESS;
    case CommandAction::Measure:
      return runMeasurement(measureRequestFor(options, shown_folder), out, err);
    case CommandAction::Compare:
      return runComparison(options.compare, out, err);
    case CommandAction::ShowTable:
      return printResultsTable(".", joinedPath(shown_folder, kResultsFileName), options.format, out,
                               err);
    case CommandAction::OpenWindow:
      break;
  }
  return EXIT_SUCCESS;  // the window is opened by the caller
}

}  // namespace

MeasureRequest measureRequestFor(const CommandLineOptions& options, std::string shown_folder) {
  MeasureRequest request;
  request.plan.counted_runs = options.runs;
  request.plan.warmup_runs = options.warmup_runs;
  request.plan.copies = options.copies == kCopiesOnEveryProcessor
                            ? std::max(1, static_cast<int>(allowedProcessors().size()))
                            : options.copies;
  for (const auto& [format, path] : options.exports) request.exports.push_back({format, path});
  request.format = options.format;
  request.save_description = options.save_description;
  request.description = options.description;
  request.invocations = options.invocations;
  if (options.pause) request.pause = *options.pause;
  // Set by the measurement that started this process as one of its invocations.
  // Checked by the measuring mode, which tells a value of another form than its own.
  if (const char* label = std::getenv(kInvocationVariable)) request.invocation_label = label;
  request.shown_folder = std::move(shown_folder);
  if (options.lock_wait) request.lock_wait = *options.lock_wait;
  return request;
}

ProgramSettings programSettingsFor(const CommandLineOptions& options, std::string shown_folder) {
  ProgramSettings settings;
  settings.shown_folder = std::move(shown_folder);
  settings.lock_wait = options.lock_wait;
  return settings;
}

Launch prepareLaunch(int argc, char* argv[], std::FILE* out, std::FILE* err, Build build,
                     StartedFrom from) {
  ParsedCommandLine parsed = parseCommandLine(argc, argv);
  if (const auto* usage = std::get_if<UsageError>(&parsed)) return endedByUsageError(*usage, err);
  auto& options = std::get<CommandLineOptions>(parsed);
  // The program's own folder, where the desktop starts it, may not be the user's to write in.
  if (from == StartedFrom::Desktop && options.results_folder == ResultsFolder::Current) {
    options.results_folder = ResultsFolder::DataHome;
  }
  if (const auto beyond = beyondThisBuild(options, build)) {
    std::fprintf(err, "nopeustesti: %s\n", beyond->c_str());
    return {EXIT_FAILURE, {}};
  }
  // Known only here, from the affinity mask the program was started with.
  if (options.action == CommandAction::Measure && options.copies > 0) {
    const Result<void> taken =
        copiesTaken(options.copies, static_cast<int>(allowedProcessors().size()));
    if (!taken) return endedByUsageError(UsageError{taken.message()}, err);
  }
  std::string shown_folder;
  const bool prints_only =
      options.action == CommandAction::ShowHelp || options.action == CommandAction::ShowVersion;
  if (!prints_only) {
    Result<std::string> entered = enterFolderOf(options);
    if (!entered) {
      std::fprintf(err, "nopeustesti: %s\n", entered.message().c_str());
      return {entered.exitStatus(), {}};
    }
    shown_folder = std::move(*entered);
  }
  if (options.action == CommandAction::OpenWindow) {
    return {std::nullopt, programSettingsFor(options, shown_folder), options.renderer};
  }
  // The results folder is the current directory now, and the exports are named from it.
  if (const auto refused = refusedOutputTarget(options, ".")) {
    return endedByUsageError(*refused, err);
  }
  // Whatever a mode prints, a write error on standard output ends it with 1.
  CheckedOutput output(out);
  const int status = runWithoutWindow(options, shown_folder, output.stream(), err);
  return {withOutputChecked(status, output, err), {}};
}

}  // namespace nopeustesti
