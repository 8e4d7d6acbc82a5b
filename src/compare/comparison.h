#pragma once

#include <array>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "compare/boxed.h"
#include "compare/comparison_statistics.h"
#include "compare/invocation_test.h"
#include "report/export_reader.h"
#include "report/statistics.h"
#include "run_data/run_stamps.h"

namespace nopeustesti {

// The order of a comparison's entries. The first entry given stays the baseline in any order.
enum class CompareSort {
  Given,  // as the files were given (a folder's in the order of their names)
  Total,  // by the median of the whole run, fastest first
};

// What a comparison takes as its independent samples.
enum class CompareUnit {
  // Each invocation's median: the runs of one process share its level, which moves between
  // processes, so only invocations tell a machine from the moment it was measured in.
  Invocations,
  // Each run, by the Mann-Whitney U test over all runs together: for two things measured
  // interleaved at the same moment on one machine, as it ignores the drift between invocations.
  Runs,
};

// The test a figure's verdict comes from.
enum class VerdictTest {
  // Welch's t on the levels of the two sides' sittings: each sitting the invocations begun
  // within ComparisonSettings::sitting_seconds of its first, which share the machine's moment.
  Sittings,
  // The paired t-test of the pairs' differences, where the two entries' invocations alternate
  // in time on one host: each invocation with its neighbour of the other, the shared drift
  // between them taken out.
  Paired,
  Runs,  // the Mann-Whitney U test over all runs (CompareUnit::Runs)
};

// The four phases of an entry are one family of questions: each is tested at alpha over
// kPhaseFamily (Bonferroni's), so that for a machine against itself any of them is called
// different in at most alpha, and its interval is at the same level. The whole run is the
// headline, at alpha itself.
inline constexpr int kPhaseFamily = kPhaseCount;

struct ComparisonSettings {
  double alpha = 0.05;  // a difference is significant when its p-value is below this
  // Invocations begun within this many seconds of the first of a sitting belong to it.
  double sitting_seconds = 600;
  // Two entries' invocations alternating on one host are paired when each is begun within this
  // many seconds of its partner: near enough for the two to share the machine's moment.
  double pair_seconds = 180;
  // Exports of one machine (the same description, host, version and build type) are one
  // entry with their samples together; false keeps every file an entry of its own.
  bool pool = true;
  CompareSort sort = CompareSort::Given;
  CompareUnit unit = CompareUnit::Invocations;
  std::string compared_on{};  // the day of the comparison, YYYY-MM-DD, for the chart's title
};

// The median of a figure's samples and its 95 % interval: all of a summary that a comparison
// reads, kept without the rest, as a fleet's comparison holds tens of thousands of them.
struct MedianInterval {
  MedianInterval() = default;
  MedianInterval(const Summary& summary)  // NOLINT(google-explicit-constructor): a part of it
      : median(summary.median), ci_low(summary.ci_low), ci_high(summary.ci_high) {}
  double median = 0;
  std::optional<double> ci_low;
  std::optional<double> ci_high;
};

// One figure (a phase or the whole run) of one entry against the baseline's.
struct FigureComparison {
  MedianInterval summary;  // of the entry's runs together: the median and its 95 % interval
  std::size_t samples = 0;
  // What the verdict was tested at: alpha for the whole run, alpha / kPhaseFamily for a phase.
  // The speed ratio's interval is at 1 minus this (by invocations), so that it holds 1 exactly
  // when the difference is not significant.
  double significance_level = 0.05;
  // By sittings: the geometric mean of the baseline's sitting levels (each the geometric mean
  // of its invocations' medians) over the entry's, with the interval of Welch's t-test on their
  // logarithms at 1 - significance_level, and the test's two-sided p; the interval and p are
  // nothing when either side has a single sitting. Paired: the geometric mean of the pairs'
  // ratios, with the paired t-test's interval and p.
  // By runs: the baseline's median over the entry's, the interval from the baseline's lower
  // bound over the entry's upper bound to its upper over the entry's lower (nothing when either
  // lacks its interval), and the Mann-Whitney U test's p over all runs.
  // Above 1, this entry is faster; the baseline has no p.
  double speed_ratio = 1;
  std::optional<double> speed_ratio_low;
  std::optional<double> speed_ratio_high;
  std::optional<double> p_value;
  std::optional<bool> significant;  // p < alpha
  // By invocations, what the test could find (nothing for the baseline and by runs): the
  // smallest true difference in per cent found with 80 % power at significance_level (nothing
  // without a verdict), and the invocations per side that 5 % and 10 % need, each a sitting of
  // its own (pairs, when paired; nothing when no spread between sittings is known, or more than
  // 100000 would be needed). The spread is the upper 80 % confidence bound of the two sides'
  // pooled spread between sittings (of the pairs' differences, paired), so that the promise
  // holds in four comparisons of five; with one sitting on a side, the other side's; with one
  // on both, that pooled over every entry of the comparison with several.
  std::optional<double> detectable_difference_pct;
  std::optional<std::size_t> invocations_for_5_pct;
  std::optional<std::size_t> invocations_for_10_pct;
};

// All copies at once (--jobs) of one entry against the copies' baseline: the first entry in
// the order given whose exports have copies. Each export is one invocation of copies, whose
// figure is its copies' median; the speed ratio is of the work done at once, the throughput
// jobs / median, by the single copy's rules (Welch's t on the logarithms, no verdict for one).
struct CopiesComparison {
  int count = 0;                // of the entry's first export with copies
  std::size_t invocations = 0;  // its exports with copies
  std::size_t sittings = 0;     // those exports' sittings, by their time stamps
  bool baseline = false;
  // The summary is of the invocations' copies' medians.
  std::array<FigureComparison, kFigureCount> figures;
  double scaling = 0;  // the whole run's: the median of its invocations'
};

struct ComparisonEntry {
  std::vector<std::string> files;  // the exports it is made of, in the order given
  std::string label;               // its description, else its host, else its first file's name
  std::string host;
  std::optional<std::string> description;
  std::string version;
  std::string build_type;
  bool baseline = false;
  std::array<FigureComparison, kFigureCount> figures;  // phases 1 to 4, then the whole run
  double geomean_speed_ratio = 1;                      // of the four phases' speed ratios
  std::size_t invocations = 0;  // of all its files: one an export of schema 1, more in a list
  // Its invocations' sittings: those begun within the sitting time of a sitting's first, and
  // each export without time stamps one of its own.
  std::size_t sittings = 0;
  // How it was compared with the baseline (nothing for the baseline itself); when paired, its
  // pairs and the invocations of the two entries left without a partner.
  std::optional<VerdictTest> test;
  std::size_t pairs = 0;
  std::size_t unpaired_invocations = 0;
  // Its first file's processor, as the exports' context names it.
  std::optional<std::string> processor;
  std::optional<int> processors;
  // When any of its exports has copies' figures: boxed, as few entries of a fleet have them.
  Boxed<CopiesComparison> copies;
};

// Why the comparison may mislead: a code for programs, a message in the user's language. The
// message quotes the files' own texts as they are, for each output to show as it can.
// One warning a code: a warning that concerns several entries names them all in one message.
struct ComparisonWarning {
  std::string code;
  std::string message;
  // The labels of the entries it concerns, in the order given; none when it concerns the
  // comparison as a whole (mixed versions or build types, the unit of the test).
  std::vector<std::string> entries{};
};

// Warning codes.
inline constexpr const char* kWarnTooFewSamples = "too_few_samples";
inline constexpr const char* kWarnMixedVersions = "mixed_versions";
inline constexpr const char* kWarnMixedBuildTypes = "mixed_build_types";
inline constexpr const char* kWarnFileWarnings = "file_warnings";
inline constexpr const char* kWarnSingleInvocation = "single_invocation";
inline constexpr const char* kWarnRunsIgnoreDrift = "runs_ignore_drift";
inline constexpr const char* kWarnMixedProcessors = "mixed_processors";
inline constexpr const char* kWarnMixedJobs = "mixed_jobs";
inline constexpr const char* kWarnMixedCopiesTiming = "mixed_copies_timing";
inline constexpr const char* kWarnNoTimestamps = "no_timestamps";
inline constexpr const char* kWarnSingleSitting = "single_sitting";
inline constexpr const char* kWarnUnpaired = "unpaired_invocations";

// What a comparison found: plain data that every output format reads.
struct Comparison {
  double alpha = 0.05;
  double sitting_seconds = 600;
  double pair_seconds = 180;
  CompareUnit unit = CompareUnit::Invocations;
  std::deque<ComparisonEntry> entries;  // in the order asked for
  std::size_t baseline = 0;             // the baseline's place in entries
  std::size_t files = 0;
  std::optional<std::string> first_measured_on;  // the days of the exports' timestamps
  std::optional<std::string> last_measured_on;   // (YYYY-MM-DD), when they have them
  std::string compared_on;
  std::vector<ComparisonWarning> warnings;

  const ComparisonEntry& baselineEntry() const { return entries[baseline]; }
};

// The tables a comparison works out once and looks up again: the exact null distributions of
// the U test and the noncentralities of the power calculation, per pair of sizes. Those of
// one comparison can serve the next at the same alpha.
struct StatisticsCache {
  explicit StatisticsCache(double alpha)
      : detectable(alpha), phase_detectable(alpha / kPhaseFamily) {}
  UNullDistributions u_nulls;
  DetectableDifferences detectable;        // at alpha, for the whole run
  DetectableDifferences phase_detectable;  // at the phases' level
};

// Compares at least one export, the first the baseline. Pure, so that the outputs can be
// checked from fixed exports.
Comparison compareExports(const std::vector<MeasurementExport>& exports,
                          const ComparisonSettings& settings);
// The same with tables kept by the caller (at settings.alpha).
Comparison compareExports(const std::vector<MeasurementExport>& exports,
                          const ComparisonSettings& settings, StatisticsCache& tables);

// Compares the exports gathered (at least one, the first file's entry the baseline), as
// compareExports does; what was gathered is let go on the way.
class EntryGathering;
Comparison compareGathered(EntryGathering&& gathering, const ComparisonSettings& settings,
                           StatisticsCache& tables);

// A speed ratio as the report and the chart print it: three decimals below 0.1.
std::string ratioText(double ratio);

}  // namespace nopeustesti
