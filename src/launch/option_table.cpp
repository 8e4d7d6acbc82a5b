/*
 * Holds the one table of command line options and the setters its rows point to. A setter gets the
 * argument and the shared ParseState, converts the text with the helpers of option_values.h, and
 * either stores the result or returns a usage error. It judges its own option alone: brokenRule
 * later checks the options against each other, and finishedOptions then derives the action, the
 * results folder and the descriptions. A row's place in the table is also its index into the
 * state's arrays, so rows are handed around by reference and not copied.
 */
#include "launch/option_table.h"

#include <cstring>
#include <string_view>

#include "compare/comparison_chart.h"
#include "launch/option_values.h"
#include "text/messages.h"

namespace nopeustesti {

namespace {

using Outcome = std::optional<UsageError>;

// A value the option does not take: the message's one %s is the value, quoted.
UsageError invalid(const char* message, const char* value) {
  // The message is itself the format, so a literal percent sign in it is written %%, as in
  // setFailSlower. The quoted text is a temporary that lives until formatted returns; its pointer
  // must not be kept longer.
  return {formatted(message, quoted(value).c_str())};
}

Outcome setDirectory(const OptionArgument& argument, ParseState& state) {
  state.options.folder = argument.value;
  return std::nullopt;
}

Outcome selectMode(const OptionArgument& argument, ParseState& state) {
  const std::string_view name = argument.row.name;
  // Bits are added and not replaced, so that --measure with --table leaves 2 | 4 = 6 and oneMode
  // can refuse the pair. A new mode option needs its own branch here, as any other name falls
  // through to kCompareMode.
  state.selected |= name == "--measure" ? kMeasureMode
                    : name == "--table" ? kTableMode
                                        : kCompareMode;
  return std::nullopt;
}

// An option whose being given is all it says; the rules and the end of the parse read it.
Outcome noteOnly(const OptionArgument&, ParseState&) {
  // For --data-home the trace is its entry in state.given, which finishedOptions turns into
  // ResultsFolder::DataHome.
  return std::nullopt;
}

Outcome setRuns(const OptionArgument& argument, ParseState& state) {
  // The 1 is the lowest count taken: "0", "+5" and "5x" all give nothing. While --runs is not
  // given, options.runs keeps its initial value.
  const std::optional<int> runs = runCount(argument.value, 1);
  if (!runs) {
    return UsageError{formatted(tr("invalid number of runs %s: a whole number from 1 to %ld"),
                                quoted(argument.value).c_str(), kMaxRuns)};
  }
  state.options.runs = *runs;
  return std::nullopt;
}

Outcome setWarmup(const OptionArgument& argument, ParseState& state) {
  // Zero is taken here, unlike for --runs, as a way to ask for no warm-up at all.
  const std::optional<int> warmups = runCount(argument.value, 0);
  if (!warmups) {
    return UsageError{
        formatted(tr("invalid number of warm-up runs %s: a whole number from 0 to %ld"),
                  quoted(argument.value).c_str(), kMaxRuns)};
  }
  state.options.warmup_runs = *warmups;
  return std::nullopt;
}

Outcome setJobs(const OptionArgument& argument, ParseState& state) {
  // The word is tested first because runCount takes digits only. Both ways then pass the limit
  // below, so kCopiesOnEveryProcessor must not be above kMostCopies, or "all" would be refused.
  const std::optional<int> jobs = std::strcmp(argument.value, "all") == 0
                                      ? kCopiesOnEveryProcessor
                                      : runCount(argument.value, 1);
  // runCount checks against kMaxRuns only, so the limit on copies has to be checked here. The
  // empty optional is tested before it is read.
  if (!jobs || *jobs > kMostCopies) {
    return UsageError{
        formatted(tr("invalid number of copies %s: a whole number from 1 to %ld, or all"),
                  quoted(argument.value).c_str(), kMostCopies)};
  }
  state.options.copies = *jobs;
  return std::nullopt;
}

Outcome setSave(const OptionArgument& argument, ParseState& state) {
  // Only the pointer is kept, so the argument's text must outlive the state. descriptionsTaken
  // checks it once all options are read, and finishedOptions converts it; oneNameForTheMeasurement
  // needs the text as given to compare it with --description.
  state.save = argument.value;
  return std::nullopt;
}

Outcome setDescription(const OptionArgument& argument, ParseState& state) {
  state.description = argument.value;
  return std::nullopt;
}

Outcome setLockWait(const OptionArgument& argument, ParseState& state) {
  // lockWait refuses zero but rounds a part of a millisecond up: "0" is an error, while "0.0004"
  // becomes 1 ms.
  state.options.lock_wait = lockWait(argument.value);
  if (!state.options.lock_wait) {
    return UsageError{
        formatted(tr("invalid lock wait %s: seconds above 0, at most %lld (such as 30 or 0.5)"),
                  quoted(argument.value).c_str(), kMaxLockWaitSeconds)};
  }
  return std::nullopt;
}

Outcome setInvocations(const OptionArgument& argument, ParseState& state) {
  const std::optional<int> invocations = runCount(argument.value, 1);
  // As with the copies, runCount knows only the limit on runs, so the invocations' own limit is
  // applied on top.
  if (!invocations || *invocations > kMaxInvocations) {
    return UsageError{
        formatted(tr("invalid number of invocations %s: a whole number from 1 to %ld"),
                  quoted(argument.value).c_str(), kMaxInvocations)};
  }
  state.options.invocations = *invocations;
  return std::nullopt;
}

Outcome setPause(const OptionArgument& argument, ParseState& state) {
  state.options.pause = pauseLength(argument.value);
  // This asks whether there is a value, not whether it is zero: "0" gives a pause of 0 ms and is
  // taken, "-1" gives none and is refused.
  if (!state.options.pause) {
    return UsageError{formatted(tr("invalid pause %s: seconds from 0 to %lld (such as 600 or 0.5)"),
                                quoted(argument.value).c_str(), kMaxPauseSeconds)};
  }
  return std::nullopt;
}

Outcome addExport(const OptionArgument& argument, ParseState& state) {
  // An empty value would name no file. The message quotes as_given, because for "--export-csv="
  // the value alone would show as nothing but a pair of quotes.
  if (argument.value[0] == '\0') {
    return invalid(tr("option %s requires a file name, or - for standard output"),
                   argument.as_given);
  }
  // The format comes from the row, which lets one setter serve every export option. A row that
  // uses it must have exports set, as the optional is read without a check. Entries are appended,
  // so several exports can be asked for at once.
  state.options.exports.emplace_back(*argument.row.exports, argument.value);
  return std::nullopt;
}

Outcome setRenderer(const OptionArgument& argument, ParseState& state) {
  // As a string_view the value is compared by its text; two const char* would be compared by
  // address. The match is exact, so "GL" is refused.
  const std::string_view value = argument.value;
  if (value != "surface" && value != "gl") {
    return invalid(tr("invalid renderer %s: surface or gl"), argument.value);
  }
  state.options.renderer = value == "gl" ? WindowRenderer::Gl : WindowRenderer::Surface;
  return std::nullopt;
}

Outcome setAlpha(const OptionArgument& argument, ParseState& state) {
  // Both ends are excluded: "0" and "1" are refused, while "1e-3" is taken as 0.001.
  const std::optional<double> alpha = significanceLevel(argument.value);
  if (!alpha) {
    return invalid(tr("invalid significance level %s: a number above 0 and below 1, such as 0.05"),
                   argument.value);
  }
  state.options.compare.alpha = *alpha;
  return std::nullopt;
}

Outcome setNoPool(const OptionArgument&, ParseState& state) {
  state.options.compare.pool = false;
  return std::nullopt;
}

Outcome setSort(const OptionArgument& argument, ParseState& state) {
  const std::string_view value = argument.value;
  if (value != "total" && value != "given") {
    return invalid(tr("invalid order %s: total or given"), argument.value);
  }
  // After the check above only two words are left, so testing one decides. A third order would
  // need both lines changed, or it would silently become Given.
  state.options.compare.sort = value == "total" ? CompareSort::Total : CompareSort::Given;
  return std::nullopt;
}

Outcome setUnit(const OptionArgument& argument, ParseState& state) {
  const std::string_view value = argument.value;
  if (value != "invocations" && value != "runs") {
    return invalid(tr("invalid unit %s: invocations or runs"), argument.value);
  }
  state.options.compare.unit = value == "runs" ? CompareUnit::Runs : CompareUnit::Invocations;
  return std::nullopt;
}

Outcome setFailSlower(const OptionArgument& argument, ParseState& state) {
  // A percent sign at the end is dropped before the number is read, so "5" and "5%" both store 5,
  // a percentage and not the fraction 0.05.
  state.options.compare.fail_slower_pct = slowdownPercent(argument.value);
  if (!state.options.compare.fail_slower_pct) {
    return invalid(tr("invalid slowdown %s: a percentage above 0, such as 5 or 5%%"),
                   argument.value);
  }
  return std::nullopt;
}

Outcome setSitting(const OptionArgument& argument, ParseState& state) {
  const std::optional<std::chrono::milliseconds> sitting =
      decimalSeconds(argument.value, kMaxSittingSeconds);
  // Zero parses well, so it is refused separately. Parts of a millisecond round up, which keeps a
  // tiny value such as "0.0001" above zero, at 1 ms.
  if (!sitting || sitting->count() == 0) {
    return UsageError{formatted(tr("invalid sitting %s: seconds above 0, at most %lld (such as "
                                   "600 or 90.5)"),
                                quoted(argument.value).c_str(), kMaxSittingSeconds)};
  }
  // The cast comes before the division to keep the fraction: "90.5" is 90500 ms and gives 90.5,
  // where whole-number division would give 90.
  state.options.compare.sitting_seconds = static_cast<double>(sitting->count()) / 1000;
  return std::nullopt;
}

Outcome setPlot(const OptionArgument& argument, ParseState& state) {
  // The format is worked out here only to refuse a bad name before anything is compared; just the
  // path is stored.
  if (!chartFormatFor(argument.value)) {
    return invalid(tr("invalid chart file %s: its name must end in .png, .svg or .pdf"),
                   argument.value);
  }
  state.options.compare.plot_path = argument.value;
  return std::nullopt;
}

Outcome setJson(const OptionArgument&, ParseState& state) {
  // Set on the common options whatever the mode. finishedOptions copies it to compare.format, so
  // --json may stand before or after --compare.
  state.options.format = OutputFormat::Json;
  return std::nullopt;
}

// --help and --version take effect where they stand: the parse ends when the action is one of
// them.
Outcome showHelp(const OptionArgument&, ParseState& state) {
  // finishedOptions would overwrite this action with that of a selected mode, as in "--measure
  // --help", so the parse must act on it before getting there.
  state.options.action = CommandAction::ShowHelp;
  return std::nullopt;
}

Outcome showVersion(const OptionArgument&, ParseState& state) {
  state.options.action = CommandAction::ShowVersion;
  return std::nullopt;
}

// --compare is left out. outsideItsModes is not asked about this set; comparedWhereStarted is the
// rule that refuses these options with --compare.
constexpr Modes kResultsFileModes = kWindowMode | kMeasureMode | kTableMode;

// The options only --measure takes are named, when --measure is missing, in this order: the
// first of them given.
constexpr OptionRow kOptions[] = {
    {"--directory", 'C', N_("DIR"), kResultsFileModes, setDirectory,
     N_("  -C, --directory=DIR  keep the results file in DIR (created if missing)\n")},
    {"--data-home", '\0', nullptr, kResultsFileModes, noteOnly,
     N_("      --data-home      keep the results file in $XDG_DATA_HOME/nopeustesti\n"
        "                       (~/.local/share/nopeustesti when XDG_DATA_HOME is not\n"
        "                       set)\n")},
    {"--measure", '\0', nullptr, kMeasureMode, selectMode,
     N_("      --measure        run the benchmark again and again without a window and\n"
        "                       print each phase's median, minimum, maximum and spread\n")},
    {"--runs", '\0', N_("N"), kMeasureMode, setRuns,
     N_("      --runs=N         make N counted runs (default: at least 10 and 2 seconds\n"
        "                       of work)\n")},
    {"--warmup", '\0', N_("N"), kMeasureMode, setWarmup,
     N_("      --warmup=N       make N warm-up runs first, not counted (default: 1)\n")},
    {"--jobs", '\0', N_("N"), kMeasureMode, setJobs,
     N_("      --jobs=N, --jobs=all  then run N copies at once, or one on each\n"
        "                       processor this process may run on, and tell how the\n"
        "                       machine scales (a save keeps the single copy's median\n"
        "                       run)\n")},
    {"--save", '\0', N_("DESCRIPTION"), kMeasureMode, setSave,
     N_("      --save=DESCRIPTION  save the median run's times, to four significant\n"
        "                       digits, into the results file under the description\n")},
    {"--lock-wait", '\0', N_("SECONDS"), kWindowMode | kMeasureMode, setLockWait,
     N_("      --lock-wait=SECONDS  wait at most SECONDS (such as 30 or 0.5) for another\n"
        "                       save to finish with the results file (default: 10 in the\n"
        "                       window, 60 with --measure --save)\n")},
    {"--description", '\0', N_("TEXT"), kMeasureMode, setDescription,
     N_("      --description=TEXT  with --measure: name the measurement in its report\n"
        "                       and exports (a save uses it)\n")},
    {"--invocations", '\0', N_("K"), kMeasureMode, setInvocations,
     N_("      --invocations=K  with --measure: measure in K fresh processes in turn and\n"
        "                       report them together (each with the runs asked for)\n")},
    {"--pause", '\0', N_("SECONDS"), kMeasureMode, setPause,
     N_("      --pause=SECONDS  with --invocations: wait so long between them (default 0)\n")},
    {"--export-json", '\0', N_("FILE"), kMeasureMode, addExport,
     N_("      --export-json=FILE  also write the measurement into FILE as JSON\n"),
     OutputFormat::Json},
    {"--export-csv", '\0', N_("FILE"), kMeasureMode, addExport,
     N_("      --export-csv=FILE  also write the measurement into FILE as one CSV row per\n"
        "                       counted run\n"),
     OutputFormat::Csv},
    {"--export-markdown", '\0', N_("FILE"), kMeasureMode, addExport,
     N_("      --export-markdown=FILE  also write the measurement into FILE as a Markdown\n"
        "                       table\n"),
     OutputFormat::Markdown},
    // The terminal modes take --renderer and leave it unused, as they always have.
    {"--renderer", '\0', N_("NAME"), kWindowMode, setRenderer,
     N_("      --renderer=NAME  surface (the default) or gl: how the window is drawn\n")},
    {"--table", '\0', nullptr, kTableMode, selectMode,
     N_("      --table          print the saved results as the comparison table shows\n"
        "                       them\n")},
    {"--compare", '\0', nullptr, kCompareMode, selectMode,
     N_("      --compare        compare measuring exports (--export-json) of one or more\n"
        "                       machines, the first the baseline; a folder means its\n"
        "                       *.json\n")},
    {"--alpha", '\0', N_("P"), kCompareMode, setAlpha,
     N_("      --alpha=P        with --compare: the significance level (default 0.05)\n")},
    {"--no-pool", '\0', nullptr, kCompareMode, setNoPool,
     N_("      --no-pool        with --compare: keep one machine's exports apart\n")},
    {"--sort", '\0', "total", kCompareMode, setSort,
     N_("      --sort=total     with --compare: fastest first (default: as given)\n")},
    {"--unit", '\0', "runs", kCompareMode, setUnit,
     N_("      --unit=runs      with --compare: test every run, not each invocation's\n"
        "                       median (default: invocations); for machines measured\n"
        "                       interleaved at the same moment, as it ignores the drift\n"
        "                       between invocations\n")},
    {"--fail-slower", '\0', N_("PERCENT"), kCompareMode, setFailSlower,
     N_("      --fail-slower=PERCENT  with --compare: exit with status 3 when an entry is\n"
        "                       slower than the baseline by more than PERCENT (5 or 5%)\n"
        "                       in the whole run, its speed ratio's interval and all\n")},
    {"--sitting", '\0', N_("SECONDS"), kCompareMode, setSitting,
     N_("      --sitting=SECONDS  with --compare: invocations begun within SECONDS of a\n"
        "                       sitting's first share its moment and count as one\n"
        "                       (default 600)\n")},
    {"--plot", '\0', N_("FILE"), kCompareMode, setPlot,
     N_("      --plot=FILE      with --compare: draw a chart in FILE (.png, .svg, .pdf)\n")},
    {"--json", '\0', nullptr, kTerminalModes, setJson,
     N_("      --json           with --measure, --table or --compare: print JSON instead\n")},
    {"--help", 'h', nullptr, kAllModes, showHelp,
     N_("  -h, --help           show this help and exit\n")},
    {"--version", 'V', nullptr, kAllModes, showVersion,
     N_("  -V, --version        show the version and exit\n")},
};

// given, first_order and last_order are indexed by row and sized separately. Only given is checked
// here, so a table of more than 32 rows means enlarging all three.
static_assert(std::size(kOptions) <= std::tuple_size_v<decltype(ParseState::given)>,
              "the parse state holds a place for every option");

}  // namespace

// N_ marks the text for the catalogue without translating it, so it has to go through a lookup
// when printed.
const char* const kExportsNote =
    N_("                       (- as the FILE of an export is standard output, which\n"
       "                       then carries it instead of the report)\n");

std::span<const OptionRow> optionTable() {
  return kOptions;
}

std::size_t indexOf(const OptionRow& row) {
  // The index is the distance from the table's start, so the row must be an element of kOptions
  // itself. A loop that copies its rows would hand over an address outside the array, for which
  // the subtraction is undefined.
  return static_cast<std::size_t>(&row - kOptions);
}

const char* exportOptionOf(OutputFormat format) {
  for (const OptionRow& row : kOptions) {
    // A row without an export format holds an empty optional, which equals no format, so ordinary
    // options are passed over.
    if (row.exports == format) return row.name;
  }
  return "--export";
}

}  // namespace nopeustesti
