#include "launch/command_line.h"

#include <getopt.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "compare/comparison_chart.h"
#include "console/messages.h"
#include "launch/option_values.h"
#include "run_data/description_rule.h"

namespace nopeustesti {

namespace {

// Long options without a short form get values beyond any character.
constexpr int kDataHomeOption = 256;
constexpr int kMeasureOption = 257;
constexpr int kTableOption = 258;
constexpr int kRunsOption = 259;
constexpr int kJsonOption = 260;
constexpr int kSaveOption = 261;
constexpr int kLockWaitOption = 262;
constexpr int kWarmupOption = 263;
constexpr int kExportJsonOption = 264;
constexpr int kExportCsvOption = 265;
constexpr int kExportMarkdownOption = 266;
constexpr int kJobsOption = 267;
constexpr int kRendererOption = 268;
constexpr int kCompareOption = 269;
constexpr int kAlphaOption = 270;
constexpr int kNoPoolOption = 271;
constexpr int kSortOption = 272;
constexpr int kPlotOption = 273;
constexpr int kInvocationsOption = 274;
constexpr int kPauseOption = 275;
constexpr int kDescriptionOption = 276;
constexpr int kUnitOption = 277;
constexpr int kFailSlowerOption = 278;
// More than anyone waits for; also keeps the count well inside an int.
constexpr option kLongOptions[] = {
    {"directory", required_argument, nullptr, 'C'},
    {"data-home", no_argument, nullptr, kDataHomeOption},
    {"measure", no_argument, nullptr, kMeasureOption},
    {"table", no_argument, nullptr, kTableOption},
    {"runs", required_argument, nullptr, kRunsOption},
    {"json", no_argument, nullptr, kJsonOption},
    {"save", required_argument, nullptr, kSaveOption},
    {"lock-wait", required_argument, nullptr, kLockWaitOption},
    {"warmup", required_argument, nullptr, kWarmupOption},
    {"export-json", required_argument, nullptr, kExportJsonOption},
    {"export-csv", required_argument, nullptr, kExportCsvOption},
    {"export-markdown", required_argument, nullptr, kExportMarkdownOption},
    {"jobs", required_argument, nullptr, kJobsOption},
    {"renderer", required_argument, nullptr, kRendererOption},
    {"compare", no_argument, nullptr, kCompareOption},
    {"alpha", required_argument, nullptr, kAlphaOption},
    {"no-pool", no_argument, nullptr, kNoPoolOption},
    {"sort", required_argument, nullptr, kSortOption},
    {"plot", required_argument, nullptr, kPlotOption},
    {"invocations", required_argument, nullptr, kInvocationsOption},
    {"pause", required_argument, nullptr, kPauseOption},
    {"description", required_argument, nullptr, kDescriptionOption},
    {"unit", required_argument, nullptr, kUnitOption},
    {"fail-slower", required_argument, nullptr, kFailSlowerOption},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

// The leading ':' makes getopt_long report a missing argument as ':' and print nothing itself.
constexpr const char* kShortOptions = ":C:hV";

// An argument as a message names it.
UsageError unknownOption(int argc, char* argv[]) {
  // The element getopt_long stopped at; for a short option in a cluster (-xh) it is the
  // cluster, so the character is named instead.
  const char* argument = optind > 0 && optind <= argc ? argv[optind - 1] : "";
  const bool long_form = std::strncmp(argument, "--", 2) == 0;
  if (long_form && optopt != 0) {
    return {formatted(tr("option %s doesn't allow an argument"), quoted(argument).c_str())};
  }
  if (long_form || optopt == 0) {
    return {formatted(tr("unrecognized option %s"), quoted(argument).c_str())};
  }
  return {formatted(tr("invalid option -- %s"),
                    quoted(std::string(1, static_cast<char>(optopt))).c_str())};
}

}  // namespace

ParsedCommandLine parseCommandLine(int argc, char* argv[]) {
  CommandLineOptions options;
  bool directory_given = false;
  bool data_home_given = false;
  bool measure = false;
  bool table = false;
  bool compare = false;
  const char* compare_option = nullptr;  // the first option of --compare, for a usage error
  bool runs_given = false;
  bool warmup_given = false;
  const char* export_option = nullptr;  // the first export as given, for a usage error
  const char* save = nullptr;
  const char* description = nullptr;
  bool invocations_given = false;
  // 0 rather than 1 resets getopt's inner state, so that a second parse starts afresh.
  optind = 0;
  opterr = 0;
  for (;;) {
    const int option = getopt_long(argc, argv, kShortOptions, kLongOptions, nullptr);
    if (option == -1) break;
    switch (option) {
      case 'C':
        options.directory = optarg;
        directory_given = true;
        break;
      case kDataHomeOption:
        data_home_given = true;
        break;
      case kMeasureOption:
        measure = true;
        break;
      case kTableOption:
        table = true;
        break;
      case kRunsOption: {
        const std::optional<int> runs = runCount(optarg, 1);
        if (!runs) {
          return UsageError{formatted(tr("invalid number of runs %s: a whole number from 1 to %ld"),
                                      quoted(optarg).c_str(), kMaxRuns)};
        }
        options.runs = *runs;
        runs_given = true;
        break;
      }
      case kWarmupOption: {
        const std::optional<int> warmups = runCount(optarg, 0);
        if (!warmups) {
          return UsageError{
              formatted(tr("invalid number of warm-up runs %s: a whole number from 0 to %ld"),
                        quoted(optarg).c_str(), kMaxRuns)};
        }
        options.warmup_runs = *warmups;
        warmup_given = true;
        break;
      }
      case kJobsOption: {
        const std::optional<int> jobs =
            std::strcmp(optarg, "all") == 0 ? kJobsAll : runCount(optarg, 1);
        if (!jobs || *jobs > kMaxJobs) {
          return UsageError{
              formatted(tr("invalid number of copies %s: a whole number from 1 to %ld, or all"),
                        quoted(optarg).c_str(), kMaxJobs)};
        }
        options.jobs = *jobs;
        break;
      }
      case kExportJsonOption:
      case kExportCsvOption:
      case kExportMarkdownOption: {
        if (optarg[0] == '\0') {
          return UsageError{
              formatted(tr("option %s requires a file name, or - for standard output"),
                        quoted(argv[optind - 1]).c_str())};
        }
        const OutputFormat format = option == kExportJsonOption  ? OutputFormat::Json
                                    : option == kExportCsvOption ? OutputFormat::Csv
                                                                 : OutputFormat::Markdown;
        options.exports.emplace_back(format, optarg);
        if (export_option == nullptr) export_option = argv[optind - 1];
        break;
      }
      case kInvocationsOption: {
        const std::optional<int> invocations = runCount(optarg, 1);
        if (!invocations || *invocations > kMaxInvocations) {
          return UsageError{
              formatted(tr("invalid number of invocations %s: a whole number from 1 to %ld"),
                        quoted(optarg).c_str(), kMaxInvocations)};
        }
        options.invocations = *invocations;
        invocations_given = true;
        break;
      }
      case kPauseOption:
        options.pause = pauseLength(optarg);
        if (!options.pause) {
          return UsageError{
              formatted(tr("invalid pause %s: seconds from 0 to %lld (such as 600 or 0.5)"),
                        quoted(optarg).c_str(), kMaxPauseSeconds)};
        }
        break;
      case kDescriptionOption:
        description = optarg;
        break;
      case kJsonOption:
        options.format = OutputFormat::Json;
        break;
      case kSaveOption:
        save = optarg;
        break;
      case kLockWaitOption:
        options.lock_wait = lockWait(optarg);
        if (!options.lock_wait) {
          return UsageError{formatted(
              tr("invalid lock wait %s: seconds above 0, at most %lld (such as 30 or 0.5)"),
              quoted(optarg).c_str(), kMaxLockWaitSeconds)};
        }
        break;
      case kRendererOption:
        if (std::strcmp(optarg, "surface") != 0 && std::strcmp(optarg, "gl") != 0) {
          return UsageError{
              formatted(tr("invalid renderer %s: surface or gl"), quoted(optarg).c_str())};
        }
        options.renderer =
            std::strcmp(optarg, "gl") == 0 ? WindowRenderer::Gl : WindowRenderer::Surface;
        break;
      case kCompareOption:
        compare = true;
        break;
      case kAlphaOption: {
        const std::optional<double> alpha = significanceLevel(optarg);
        if (!alpha) {
          return UsageError{formatted(
              tr("invalid significance level %s: a number above 0 and below 1, such as 0.05"),
              quoted(optarg).c_str())};
        }
        options.compare.alpha = *alpha;
        compare_option = "--alpha";
        break;
      }
      case kNoPoolOption:
        options.compare.pool = false;
        compare_option = "--no-pool";
        break;
      case kSortOption:
        if (std::string_view(optarg) == "total") {
          options.compare.sort = CompareSort::Total;
        } else if (std::string_view(optarg) == "given") {
          options.compare.sort = CompareSort::Given;
        } else {
          return UsageError{
              formatted(tr("invalid order %s: total or given"), quoted(optarg).c_str())};
        }
        compare_option = "--sort";
        break;
      case kUnitOption:
        if (std::string_view(optarg) == "invocations") {
          options.compare.unit = CompareUnit::Invocations;
        } else if (std::string_view(optarg) == "runs") {
          options.compare.unit = CompareUnit::Runs;
        } else {
          return UsageError{
              formatted(tr("invalid unit %s: invocations or runs"), quoted(optarg).c_str())};
        }
        compare_option = "--unit";
        break;
      case kFailSlowerOption:
        options.compare.fail_slower_pct = slowdownPercent(optarg);
        if (!options.compare.fail_slower_pct) {
          return UsageError{
              formatted(tr("invalid slowdown %s: a percentage above 0, such as 5 or 5%%"),
                        quoted(optarg).c_str())};
        }
        compare_option = "--fail-slower";
        break;
      case kPlotOption:
        if (!chartFormatFor(optarg)) {
          return UsageError{formatted(tr("invalid chart file %s: its name must end in .png, "
                                         ".svg or .pdf"),
                                      quoted(optarg).c_str())};
        }
        options.compare.plot_path = optarg;
        compare_option = "--plot";
        break;
      case 'h':
        options.action = CommandAction::ShowHelp;
        return options;
      case 'V':
        options.action = CommandAction::ShowVersion;
        return options;
      case ':':
        return UsageError{
            formatted(tr("option %s requires an argument"), quoted(argv[optind - 1]).c_str())};
      default:
        return unknownOption(argc, argv);
    }
  }
  if (compare) {
    // The exports and folders to compare are the arguments after the options.
    for (int at = optind; at < argc; ++at) options.compare.paths.emplace_back(argv[at]);
    if (options.compare.paths.empty()) {
      return UsageError{tr("--compare needs the exports to compare, or folders of them")};
    }
  } else if (optind < argc) {
    return UsageError{formatted(tr("unexpected argument %s"), quoted(argv[optind]).c_str())};
  }
  const auto together = [](const char* one, const char* other) {
    return UsageError{formatted(tr("%s and %s cannot be used together"), one, other)};
  };
  if (directory_given && data_home_given) return together("--directory", "--data-home");
  if (measure && table) return together("--measure", "--table");
  if (compare && (measure || table))
    return together("--compare", measure ? "--measure" : "--table");
  // The files to compare are named from where the program was started.
  if (compare && (directory_given || data_home_given)) {
    return together("--compare", directory_given ? "--directory" : "--data-home");
  }
  if (compare && (options.lock_wait || save != nullptr)) {
    return together("--compare", save != nullptr ? "--save" : "--lock-wait");
  }
  // Each invocation's copies are summed up in its own export only: they cannot be pooled.
  if (invocations_given && options.jobs != 0) return together("--invocations", "--jobs");
  if (!compare && compare_option != nullptr) {
    return UsageError{formatted(tr("%s needs --compare"), compare_option)};
  }
  // A listing saves nothing, so it has no lock to wait for.
  if (table && options.lock_wait) return together("--lock-wait", "--table");
  if (!measure) {
    const char* needs_measure = runs_given               ? "--runs"
                                : warmup_given           ? "--warmup"
                                : options.jobs != 0      ? "--jobs"
                                : save != nullptr        ? "--save"
                                : description != nullptr ? "--description"
                                : invocations_given      ? "--invocations"
                                : options.pause          ? "--pause"
                                                         : export_option;
    if (needs_measure != nullptr) {
      return UsageError{formatted(tr("%s needs --measure"), needs_measure)};
    }
  }
  if (options.format == OutputFormat::Json && !measure && !table && !compare)
    return UsageError{tr("--json needs --measure, --table or --compare")};
  if (options.pause && !invocations_given) {
    return UsageError{formatted(tr("%s needs --invocations"), "--pause")};
  }
  // Refused before anything runs, as the description entry would refuse them.
  for (const char* text : {save, description}) {
    if (text == nullptr) continue;
    std::string why;
    if (!descriptionFromCommandLine(text, &why)) {
      return UsageError{
          formatted(tr("invalid description %s: %s"), quoted(text).c_str(), why.c_str())};
    }
  }
  // The export and the record name one measurement: two names for it would leave one of them
  // wrong, so neither wins.
  if (save != nullptr && description != nullptr && std::strcmp(save, description) != 0) {
    return UsageError{formatted(tr("--save=%s and --description=%s name the measurement "
                                   "differently"),
                                quoted(save).c_str(), quoted(description).c_str())};
  }
  if (save != nullptr) {
    std::string why;
    options.save_description = descriptionFromCommandLine(save, &why);
  }
  if (description != nullptr) {
    std::string why;
    options.description = descriptionFromCommandLine(description, &why);
  }
  if (measure) options.action = CommandAction::Measure;
  if (table) options.action = CommandAction::ShowTable;
  if (compare) {
    options.action = CommandAction::Compare;
    options.compare.format = options.format;
  }
  if (directory_given) options.results_folder = ResultsFolder::Given;
  if (data_home_given) options.results_folder = ResultsFolder::DataHome;
  return options;
}

}  // namespace nopeustesti
