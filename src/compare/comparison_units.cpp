#include "compare/comparison_units.h"

#include <optional>
#include <string>

#include "compare/comparison_statistics.h"
#include "compare/comparison_warnings.h"
#include "compare/sitting_warnings.h"
#include "text/messages.h"

namespace nopeustesti {

EntriesInTime entriesInTime(const std::vector<MeasurementExport>& exports,
                            const std::vector<GatheredEntry>& gathered, double sitting_seconds) {
  EntriesInTime in_time;
  in_time.timed.resize(gathered.size());
  in_time.sittings.resize(gathered.size());
  in_time.levels.resize(gathered.size());
  for (std::size_t e = 0; e < gathered.size(); ++e) {
    in_time.timed[e] = timedInvocationsOf(exports, gathered[e].exports);
    in_time.sittings[e] = sittingsOf(in_time.timed[e], sitting_seconds);
    for (std::size_t k = 0; k < kFigureCount; ++k) {
      in_time.levels[e][k] =
          logLevelsOfLogs(sittingLevels(in_time.timed[e], in_time.sittings[e], k));
      in_time.comparison_wide[k].add(in_time.levels[e][k]);
    }
  }
  return in_time;
}

namespace {

// By runs: the U test over all of them and the ratio of their medians, every run taken for an
// independent sample.
class ByRuns final : public ComparisonUnit {
 public:
  ByRuns(const std::vector<MeasurementExport>& exports, const GatheredEntry& baseline, double alpha,
         UNullDistributions& u_nulls)
      : alpha_(alpha), u_nulls_(u_nulls) {
    for (std::size_t k = 0; k < kFigureCount; ++k) {
      baseline_runs_[k] = runsOf(exports, baseline.exports, k);
      baseline_[k] = medianSummary(baseline_runs_[k]);
    }
  }

  void chooseTest(ComparisonEntry& entry, std::size_t) override { entry.test = VerdictTest::Runs; }

  void compareBaseline(FigureComparison& figure, std::size_t,
                       std::vector<double> runs) const override {
    figure.summary = medianSummary(std::move(runs));
    const Summary& own = figure.summary;
    if (own.ci_low && own.ci_high) {
      figure.speed_ratio_low = *own.ci_low / *own.ci_high;
      figure.speed_ratio_high = *own.ci_high / *own.ci_low;
    }
  }

  void compare(FigureComparison& figure, std::size_t k, std::size_t,
               std::vector<double> runs) override {
    figure.summary = medianSummary(runs);
    const Summary& baseline = baseline_[k];
    figure.speed_ratio = baseline.median / figure.summary.median;
    if (baseline.ci_low && baseline.ci_high && figure.summary.ci_low && figure.summary.ci_high) {
      figure.speed_ratio_low = *baseline.ci_low / *figure.summary.ci_high;
      figure.speed_ratio_high = *baseline.ci_high / *figure.summary.ci_low;
    }
    figure.p_value = mannWhitneyU(runs, baseline_runs_[k], u_nulls_).p_value;
    figure.significant = *figure.p_value < figure.significance_level;
  }

  void warn(Comparison& comparison, const std::vector<MeasurementExport>&,
            const std::vector<GatheredEntry>&) const override {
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
  std::array<Summary, kFigureCount> baseline_;
};

// By invocations: pair by pair where an entry's invocations were taken in turn with the
// baseline's on one host, else by sittings.
class ByInvocations final : public ComparisonUnit {
 public:
  ByInvocations(const ComparisonSettings& settings, const std::vector<GatheredEntry>& gathered,
                const EntriesInTime& in_time, ComparisonTables& tables)
      : sitting_seconds_(settings.sitting_seconds),
        pair_seconds_(settings.pair_seconds),
        baseline_host_(gathered.front().entry.host),
        in_time_(in_time),
        tables_(tables) {}

  void chooseTest(ComparisonEntry& entry, std::size_t e) override {
    std::optional<Pairing>& pairing = pairing_;
    pairing.reset();
    if (entry.host == baseline_host_) {
      pairing = alternatingPairs(in_time_.timed[e], in_time_.timed[0], pair_seconds_);
    }
    entry.test = pairing ? VerdictTest::Paired : VerdictTest::Sittings;
    if (pairing) {
      entry.pairs = pairing->pairs.size();
      entry.unpaired_invocations = pairing->left_out;
    }
  }

  void compareBaseline(FigureComparison& figure, std::size_t k,
                       std::vector<double> runs) const override {
    figure.summary = medianSummary(std::move(runs));
    const LogLevels& own = in_time_.levels[0][k];
    const InvocationTest itself = welchOnLogs(own, own, figure.significance_level);
    figure.speed_ratio_low = itself.speed_ratio_low;
    figure.speed_ratio_high = itself.speed_ratio_high;
  }

  void compare(FigureComparison& figure, std::size_t k, std::size_t e,
               std::vector<double> runs) override {
    figure.summary = medianSummary(std::move(runs));
    DetectableDifferences& detectable =
        k < kPhaseCount ? tables_.phase_detectable : tables_.detectable;
    if (const std::optional<Pairing>& pairing = pairing_) {
      std::vector<double> differences;
      differences.reserve(pairing->pairs.size());
      for (const Pairing::Pair& pair : pairing->pairs) {
        differences.push_back(pairDifference(pair, in_time_.timed[e], in_time_.timed[0], k));
      }
      comparePairs(figure, differences, detectable);
      return;
    }
    compareSittings(figure, in_time_.levels[e][k], in_time_.levels[0][k],
                    in_time_.comparison_wide[k], detectable);
  }

  void warn(Comparison& comparison, const std::vector<MeasurementExport>& exports,
            const std::vector<GatheredEntry>& gathered) const override {
    warnOfSingleInvocations(comparison.entries, CompareUnit::Invocations, comparison.warnings);
    std::vector<std::vector<std::string>> untimed_files(gathered.size());
    for (std::size_t e = 0; e < gathered.size(); ++e) {
      for (const std::size_t place : exportsWithoutTime(exports, gathered[e].exports)) {
        untimed_files[e].push_back(exports[place].path);
      }
    }
    warnOfSittings(comparison.entries, untimed_files, sitting_seconds_, comparison.warnings);
  }

 private:
  double sitting_seconds_;
  double pair_seconds_;
  std::string baseline_host_;
  const EntriesInTime& in_time_;
  ComparisonTables& tables_;
  std::optional<Pairing> pairing_;  // the entry's under way, where it is paired
};

}  // namespace

std::unique_ptr<ComparisonUnit> comparisonUnit(const ComparisonSettings& settings,
                                               const std::vector<MeasurementExport>& exports,
                                               const std::vector<GatheredEntry>& gathered,
                                               const EntriesInTime& in_time,
                                               ComparisonTables& tables) {
  if (settings.unit == CompareUnit::Runs) {
    return std::make_unique<ByRuns>(exports, gathered.front(), settings.alpha, tables.u_nulls);
  }
  return std::make_unique<ByInvocations>(settings, gathered, in_time, tables);
}

}  // namespace nopeustesti
