/*
 * Holds the two ways of comparing an entry with the baseline, by single runs or by invocations,
 * behind the ComparisonUnit interface, and the sums over time that the second needs. entryInTime
 * divides an entry's invocations into sittings and takes their levels for each figure, and
 * comparisonWide pools the spread of those levels over the entries. comparisonUnit then picks the
 * class. The objects keep state between calls: by runs the baseline's runs must be stored before
 * another entry is compared, and by invocations chooseTest must come before that entry's figures.
 */
#include "compare/comparison_units.h"

#include <optional>
#include <string>

#include "compare/comparison_statistics.h"
#include "compare/comparison_warnings.h"
#include "compare/sitting_warnings.h"
#include "text/messages.h"

namespace nopeustesti {

EntryInTime entryInTime(const GatheredEntry& one, double sitting_seconds) {
  EntryInTime in_time;
  // Divided once for all figures, so that the levels of the phases and of the whole run come from
  // the same sittings.
  const auto sittings = sittingsOf(one.timed, sitting_seconds);
  in_time.sittings = sittings.size();
  for (std::size_t k = 0; k < kFigureCount; ++k) {
    in_time.levels[k] = logLevelsOfLogs(sittingLevels(one.timed, sittings, k));
  }
  return in_time;
}

// One pool for each figure, as phases may differ in how much they vary. The baseline adds its
// levels like any other gathered entry.
std::array<PooledVariance, kFigureCount> comparisonWide(const std::deque<GatheredEntry>& gathered,
                                                        double sitting_seconds) {
  std::array<PooledVariance, kFigureCount> pooled;
  for (const GatheredEntry& one : gathered) {
    const EntryInTime in_time = entryInTime(one, sitting_seconds);
    for (std::size_t k = 0; k < kFigureCount; ++k) pooled[k].add(in_time.levels[k]);
  }
  return pooled;
}

namespace {

// By runs: the U test over all of them and the ratio of their medians, every run taken for an
// independent sample.
class ByRuns final : public ComparisonUnit {
 public:
  // The table of null distributions is the caller's and is filled as tests are made, so entries
  // with equal sample sizes share the work.
  ByRuns(double alpha, UNullDistributions& u_nulls) : alpha_(alpha), u_nulls_(u_nulls) {}

  void chooseTest(ComparisonEntry& entry, const GatheredEntry&, const EntryInTime&) override {
    entry.test = VerdictTest::Runs;
  }

  void compareBaseline(FigureComparison& figure, std::size_t k,
                       std::span<const double> runs) override {
    // Copied, since a span does not own its values and they are needed for each later entry. Until
    // this is done for figure k, compare would test against an empty sample.
    baseline_runs_[k].assign(runs.begin(), runs.end());
    const MedianInterval& own = figure.summary;
    if (own.ci_low && own.ci_high) {
      // The extremes of the interval divided by itself: 9.8 to 10.2 ms gives 0.96 to 1.04 around a
      // ratio of 1.
      figure.speed_ratio_low = *own.ci_low / *own.ci_high;
      figure.speed_ratio_high = *own.ci_high / *own.ci_low;
    }
  }

  void compare(FigureComparison& figure, std::size_t k, std::span<const double> runs,
               const FigureComparison& baseline_figure) override {
    const MedianInterval& baseline = baseline_figure.summary;
    // Times are divided baseline first, so that faster is above 1: 12 ms against 10 ms gives 1.2.
    figure.speed_ratio = baseline.median / figure.summary.median;
    if (baseline.ci_low && baseline.ci_high && figure.summary.ci_low && figure.summary.ci_high) {
      // The lowest ratio pairs the baseline's low bound with the entry's high one: 11 to 13 ms
      // against 9.5 to 10.5 ms gives 1.05 to 1.37. If either side lacks an interval, the ratio has
      // none.
      figure.speed_ratio_low = *baseline.ci_low / *figure.summary.ci_high;
      figure.speed_ratio_high = *baseline.ci_high / *figure.summary.ci_low;
    }
    figure.p_value = mannWhitneyU(runs, baseline_runs_[k], u_nulls_).p_value;
    // Strictly below: a p-value equal to the level is not significant.
    figure.significant = *figure.p_value < figure.significance_level;
  }

  void warn(Comparison& comparison, const std::vector<std::vector<std::string>>&) const override {
    warnOfTooFewSamples(comparison.entries, alpha_, comparison.warnings);
    comparison.warnings.push_back(
        {kWarnRunsIgnoreDrift,
         tr("compared by runs (--unit=runs): the test takes every run for an independent "
            "sample and ignores the drift between invocations, so its p-values are far too "
            "small unless the machines were measured interleaved at the same moment")});
    warnOfSingleInvocations(comparison.entries, CompareUnit::Runs, comparison.warnings);
  }

 private:
  double alpha_;
  UNullDistributions& u_nulls_;
  std::array<std::vector<double>, kFigureCount> baseline_runs_;
};

// By invocations: pair by pair where an entry's invocations were taken in turn with the
// baseline's on one host, else by sittings.
class ByInvocations final : public ComparisonUnit {
 public:
  ByInvocations(const ComparisonSettings& settings, const GatheredEntry& baseline,
                const EntryInTime& baseline_time,
                const std::array<PooledVariance, kFigureCount>& comparison_wide,
                StatisticsCache& tables)
      : sitting_seconds_(settings.sitting_seconds),
        pair_seconds_(settings.pair_seconds),
        baseline_host_(baseline.host),
        baseline_(baseline),
        baseline_time_(baseline_time),
        comparison_wide_(comparison_wide),
        tables_(tables) {}

  void chooseTest(ComparisonEntry& entry, const GatheredEntry& one,
                  const EntryInTime& in_time) override {
    // Addresses, not copies: both objects must stay alive until the last figure of this entry is
    // compared.
    one_ = &one;
    in_time_ = &in_time;
    // Without this an entry on another host would inherit the pairs of the entry before it.
    pairing_.reset();
    // Taking turns cancels drift only on one machine, so pairs are sought on the baseline's host
    // alone. The comparison uses the copy of the host's name kept at construction.
    if (entry.host == baseline_host_) {
      pairing_ = alternatingPairs(one.timed, baseline_.timed, pair_seconds_);
    }
    entry.test = pairing_ ? VerdictTest::Paired : VerdictTest::Sittings;
    if (pairing_) {
      entry.pairs = pairing_->pairs.size();
      entry.unpaired_invocations = pairing_->left_out;
    }
  }

  void compareBaseline(FigureComparison& figure, std::size_t k, std::span<const double>) override {
    const LogLevels& own = baseline_time_.levels[k];
    // Testing the levels against themselves gives the interval that the baseline's own spread
    // allows; the p-value of such a test says nothing and is dropped.
    const InvocationTest itself = welchOnLogs(own, own, figure.significance_level);
    figure.speed_ratio_low = itself.speed_ratio_low;
    figure.speed_ratio_high = itself.speed_ratio_high;
  }

  void compare(FigureComparison& figure, std::size_t k, std::span<const double>,
               const FigureComparison&) override {
    // Phases are judged at a stricter level than the whole run, so each kind has its own table of
    // detectable differences.
    DetectableDifferences& detectable =
        k < kPhaseCount ? tables_.phase_detectable : tables_.detectable;
    if (pairing_) {
      std::vector<double> differences;
      differences.reserve(pairing_->pairs.size());
      for (const Pairing::Pair& pair : pairing_->pairs) {
        // One difference for each pair, so the sample size is the number of pairs; invocations
        // left out of the pairing do not enter.
        differences.push_back(pairDifference(pair, one_->timed, baseline_.timed, k));
      }
      comparePairs(figure, differences, detectable);
      return;
    }
    // The pooled spread goes along for an entry with too few sittings to show its own.
    compareSittings(figure, in_time_->levels[k], baseline_time_.levels[k], comparison_wide_[k],
                    detectable);
  }

  void warn(Comparison& comparison,
            const std::vector<std::vector<std::string>>& untimed_files) const override {
    warnOfSingleInvocations(comparison.entries, CompareUnit::Invocations, comparison.warnings);
    warnOfSittings(comparison.entries, untimed_files, sitting_seconds_, comparison.warnings);
  }

 private:
  double sitting_seconds_;
  double pair_seconds_;
  std::string baseline_host_;  // kept before the baseline's entry takes it
  const GatheredEntry& baseline_;
  const EntryInTime& baseline_time_;
  const std::array<PooledVariance, kFigureCount>& comparison_wide_;
  StatisticsCache& tables_;
  // The entry under way, its sittings, and its pairs where it is paired.
  const GatheredEntry* one_ = nullptr;
  // Null until chooseTest is first called, and replaced at each entry.
  const EntryInTime* in_time_ = nullptr;
  std::optional<Pairing> pairing_;
};

}  // namespace

std::unique_ptr<ComparisonUnit> comparisonUnit(
    const ComparisonSettings& settings, const GatheredEntry& baseline,
    const EntryInTime& baseline_time,
    const std::array<PooledVariance, kFigureCount>& comparison_wide, StatisticsCache& tables) {
  // By runs only alpha and the table of U distributions are needed; the baseline and its levels
  // are used by the other class, which keeps references to them.
  if (settings.unit == CompareUnit::Runs) {
    return std::make_unique<ByRuns>(settings.alpha, tables.u_nulls);
  }
  return std::make_unique<ByInvocations>(settings, baseline, baseline_time, comparison_wide,
                                         tables);
}

}  // namespace nopeustesti
