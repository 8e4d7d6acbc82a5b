#include "launch/command_line.h"

#include <getopt.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "cli/comparison_chart.h"
#include "console/messages.h"
#include "console/terminal_text.h"
#include "run_data/description_rule.h"

#ifndef NOPEUSTESTI_VERSION
#error "NOPEUSTESTI_VERSION comes from the project version in CMakeLists.txt"
#endif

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
// More than anyone waits for; also keeps the count well inside an int.
constexpr long kMaxRuns = 1'000'000;
// An hour: a save that holds the file longer has hung.
constexpr long long kMaxLockWaitSeconds = 3600;
// As many processors as the system's affinity masks can name.
constexpr long kMaxJobs = 1024;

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
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

// The leading ':' makes getopt_long report a missing argument as ':' and print nothing itself.
constexpr const char* kShortOptions = ":C:hV";

// An argument as a message names it.
std::string quoted(std::string_view argument) {
  // Appended piece by piece: GCC 12 warns (-Wrestrict) of "'" + string when optimising.
  std::string text = "'";
  text += withControlBytesEscaped(argument);
  text += '\'';
  return text;
}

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

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

bool allDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), isDigit);
}

// A whole number from lowest to kMaxRuns in digits alone: strtol would also take blanks and a
// sign before it.
std::optional<int> runCount(const char* text, long lowest) {
  if (!isDigit(text[0])) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  if (errno != 0 || *end != '\0' || value < lowest || value > kMaxRuns) return std::nullopt;
  return static_cast<int>(value);
}

// Seconds in digits with an optional decimal part ("30", "0.5"), above 0 and at most
// kMaxLockWaitSeconds, in whole milliseconds: a part of one counts as one, so that a wait
// above 0 never becomes none. Counted in integers, so that "0.7" is 700 ms and not 701.
std::optional<std::chrono::milliseconds> lockWait(std::string_view text) {
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
  // allDigits also refuses blanks, signs, exponents and a second point.
  if ((whole.empty() && fraction.empty()) || !allDigits(whole) || !allDigits(fraction)) {
    return std::nullopt;
  }
  long long ms = 0;
  for (const char c : whole) {
    ms = ms * 10 + (c - '0');
    if (ms > kMaxLockWaitSeconds) return std::nullopt;
  }
  ms *= 1000;
  long long digit_ms = 100;
  for (std::size_t i = 0; i < fraction.size(); ++i) {
    if (i < 3) {
      ms += (fraction[i] - '0') * digit_ms;
      digit_ms /= 10;
    } else if (fraction[i] != '0') {
      ++ms;
      break;
    }
  }
  if (ms == 0 || ms > kMaxLockWaitSeconds * 1000) return std::nullopt;
  return std::chrono::milliseconds(ms);
}

// A significance level: any number that strtod reads whole ("0.05", ".01", "1e-3", "5E-2"),
// above 0 and below 1. strtod would skip blanks before it, which are refused as in the other
// numbers.
std::optional<double> significanceLevel(const char* text) {
  if (*text == '\0' || std::isspace(static_cast<unsigned char>(*text))) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  if (*end != '\0' || !(value > 0 && value < 1)) return std::nullopt;
  return value;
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
  if (!compare && compare_option != nullptr) {
    return UsageError{formatted(tr("%s needs --compare"), compare_option)};
  }
  // A listing saves nothing, so it has no lock to wait for.
  if (table && options.lock_wait) return together("--lock-wait", "--table");
  if (!measure) {
    const char* needs_measure = runs_given          ? "--runs"
                                : warmup_given      ? "--warmup"
                                : options.jobs != 0 ? "--jobs"
                                : save != nullptr   ? "--save"
                                                    : export_option;
    if (needs_measure != nullptr) {
      return UsageError{formatted(tr("%s needs --measure"), needs_measure)};
    }
  }
  if (options.format == OutputFormat::Json && !measure && !table && !compare)
    return UsageError{tr("--json needs --measure, --table or --compare")};
  if (save != nullptr) {
    // Refused before anything runs, as the description entry would refuse it.
    std::string why;
    options.save_description = descriptionFromCommandLine(save, &why);
    if (!options.save_description) {
      return UsageError{
          formatted(tr("invalid description %s: %s"), quoted(save).c_str(), why.c_str())};
    }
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

std::string helpText() {
  std::string text =
      tr("Usage: nopeustesti [OPTION]...\n"
         "  or:  nopeustesti --measure [--runs=N] [--warmup=N] [--jobs=N|all] [--json]\n"
         "                            [--export-json=FILE] [--export-csv=FILE]\n"
         "                            [--export-markdown=FILE]\n"
         "                            [--save=DESCRIPTION] [--lock-wait=SECONDS] [-C DIR]\n"
         "  or:  nopeustesti --table [--json] [-C DIR]\n"
         "  or:  nopeustesti --compare [--json] [--alpha=P] [--no-pool] [--sort=total]\n"
         "                            [--plot=FILE] EXPORT|FOLDER...\n"
         "Measures how fast the computer does floating-point arithmetic, graphics drawing,\n"
         "program control and text output, in a 640 x 480 window. Saved results are kept in\n"
         "vekaro42.dat in the current directory, or in the folder an option names.\n");
  text += "\n";
  text +=
      tr("  -C, --directory=DIR  keep the results file in DIR (created if missing)\n"
         "      --data-home      keep the results file in $XDG_DATA_HOME/nopeustesti\n"
         "                       (~/.local/share/nopeustesti when XDG_DATA_HOME is not set)\n"
         "      --measure        run the benchmark again and again without a window and\n"
         "                       print each phase's median, minimum, maximum and spread\n"
         "      --runs=N         make N counted runs (default: at least 10 and 2 seconds of\n"
         "                       work)\n"
         "      --warmup=N       make N warm-up runs first, not counted (default: 1)\n"
         "      --jobs=N, --jobs=all  then run N copies at once, or one on each processor\n"
         "                       this process may run on, and tell how the machine scales\n"
         "                       (a save keeps the single copy's median run)\n"
         "      --export-json=FILE, --export-csv=FILE, --export-markdown=FILE\n"
         "                       also write the measurement into FILE as JSON, as one CSV\n"
         "                       row per counted run, or as a Markdown table; - is\n"
         "                       standard output, which then carries it instead of the report\n"
         "      --save=DESCRIPTION  save the median run's times, to four significant digits,\n"
         "                       into the results file under the description\n"
         "      --lock-wait=SECONDS  wait at most SECONDS (such as 30 or 0.5) for another\n"
         "                       save to finish with the results file (default: 10 in the\n"
         "                       window, 60 with --measure --save)\n"
         "      --renderer=NAME  surface (the default) or gl: how the window is drawn\n"
         "      --table          print the saved results as the comparison table shows them\n"
         "      --compare        compare measuring exports (--export-json) of one or more\n"
         "                       machines, the first the baseline; a folder means its *.json\n"
         "      --alpha=P        with --compare: the significance level (default 0.05)\n"
         "      --no-pool        with --compare: keep one machine's exports apart\n"
         "      --sort=total     with --compare: fastest first (default: as given)\n"
         "      --plot=FILE      with --compare: draw a chart into FILE (.png, .svg, .pdf)\n"
         "      --json           with --measure, --table or --compare: print JSON instead\n"
         "  -h, --help           show this help and exit\n"
         "  -V, --version        show the version and exit\n");
  text += "\n";
  text +=
      tr("Keys: digits, Up and Down choose in a menu, Enter confirms, Esc ends; Alt+Enter\n"
         "toggles full screen. See nopeustesti(1).\n");
  return text;
}

std::string versionText() {
  return "nopeustesti " NOPEUSTESTI_VERSION "\n";
}

}  // namespace nopeustesti
