#include "compare/comparison.h"

#include <algorithm>
#include <cmath>

#include "compare/comparison_statistics.h"
#include "compare/comparison_warnings.h"
#include "compare/figure_verdict.h"
#include "compare/gathered_entries.h"
#include "compare/sitting_warnings.h"
#include "compare/sittings.h"
#include "text/messages.h"

namespace nopeustesti {

namespace {

// The figure by runs: the U test over all of them and the ratio of their medians.
void compareRuns(FigureComparison& figure, const std::vector<double>& runs,
                 const std::vector<double>& baseline_runs, const Summary& baseline,
                 UNullDistributions& u_nulls) {
  figure.speed_ratio = baseline.median / figure.summary.median;
  if (baseline.ci_low && baseline.ci_high && figure.summary.ci_low && figure.summary.ci_high) {
    figure.speed_ratio_low = *baseline.ci_low / *figure.summary.ci_high;
    figure.speed_ratio_high = *baseline.ci_high / *figure.summary.ci_low;
  }
  figure.p_value = mannWhitneyU(runs, baseline_runs, u_nulls).p_value;
  figure.significant = *figure.p_value < figure.significance_level;
}

// The copies of every entry that has them against those of the first such entry, by the
// sittings of the exports with copies (each export one invocation of copies).
std::vector<std::optional<CopiesComparison>> compareCopies(
    const std::vector<GatheredEntry>& gathered, const std::vector<MeasurementExport>& exports,
    const ComparisonSettings& settings, ComparisonTables& tables) {
  std::vector<std::optional<CopiesComparison>> copies(gathered.size());
  std::optional<std::size_t> baseline;
  std::vector<std::array<LogLevels, kFigureCount>> levels(gathered.size());
  std::vector<std::size_t> sittings(gathered.size());
  std::array<PooledVariance, kFigureCount> pooled;
  for (std::size_t e = 0; e < gathered.size(); ++e) {
    if (gathered[e].jobs.empty()) continue;
    if (!baseline) baseline = e;
    std::vector<TimedInvocation> timed;
    for (const std::size_t place : gathered[e].exports) {
      const MeasurementExport& exported = exports[place];
      if (!exported.copies) continue;
      TimedInvocation& one = timed.emplace_back();
      one.export_place = place;
      const std::optional<std::string>& stamp = exported.invocation_timestamps.empty()
                                                    ? exported.timestamp
                                                    : exported.invocation_timestamps.front();
      if (stamp) one.seconds = secondsOf(*stamp);
      for (std::size_t k = 0; k < kFigureCount; ++k) {
        one.log_ms[k] = std::log(copiesWorkMs(exported, k));
      }
    }
    const auto grouped = sittingsOf(timed, settings.sitting_seconds);
    sittings[e] = grouped.size();
    for (std::size_t k = 0; k < kFigureCount; ++k) {
      levels[e][k] = logLevelsOfLogs(sittingLevels(timed, grouped, k));
      pooled[k].add(levels[e][k]);
    }
  }
  if (!baseline) return copies;
  for (std::size_t e = 0; e < gathered.size(); ++e) {
    const GatheredEntry& one = gathered[e];
    if (one.jobs.empty()) continue;
    CopiesComparison& compared = copies[e].emplace();
    compared.jobs = one.jobs.front();
    compared.invocations = one.jobs.size();
    compared.sittings = sittings[e];
    compared.baseline = e == *baseline;
    compared.scaling = median(one.copies_scalings);
    for (std::size_t k = 0; k < kFigureCount; ++k) {
      FigureComparison& figure = compared.figures[k];
      figure.summary = medianSummary(one.copies_medians_ms[k]);
      figure.samples = one.jobs.size();
      figure.significance_level = significanceLevelOf(k, settings.alpha);
      if (compared.baseline) {
        const InvocationTest itself =
            welchOnLogs(levels[e][k], levels[e][k], figure.significance_level);
        figure.speed_ratio_low = itself.speed_ratio_low;
        figure.speed_ratio_high = itself.speed_ratio_high;
        continue;
      }
      compareSittings(figure, levels[e][k], levels[*baseline][k], pooled[k],
                      k < kPhaseCount ? tables.phase_detectable : tables.detectable);
    }
  }
  return copies;
}

// The day of an ISO 8601 time stamp, if it starts with one.
std::optional<std::string> dayOf(const std::optional<std::string>& timestamp) {
  if (!timestamp || timestamp->size() < 10) return std::nullopt;
  const std::string day = timestamp->substr(0, 10);
  for (std::size_t i = 0; i < day.size(); ++i) {
    const bool dash = i == 4 || i == 7;
    if (dash ? day[i] != '-' : (day[i] < '0' || day[i] > '9')) return std::nullopt;
  }
  return day;
}

}  // namespace

Comparison compareExports(const std::vector<MeasurementExport>& exports,
                          const ComparisonSettings& settings) {
  ComparisonTables tables(settings.alpha);
  return compareExports(exports, settings, tables);
}

namespace {

// The first and the last day of the exports' time stamps, where they give them.
void noteMeasuredDays(const std::vector<MeasurementExport>& exports, Comparison& comparison) {
  for (const MeasurementExport& exported : exports) {
    const std::optional<std::string> day = dayOf(exported.timestamp);
    if (!day) continue;
    if (!comparison.first_measured_on || *day < *comparison.first_measured_on) {
      comparison.first_measured_on = day;
    }
    if (!comparison.last_measured_on || *day > *comparison.last_measured_on) {
      comparison.last_measured_on = day;
    }
  }
}

// Each entry's invocations in time, their sittings and the sittings' levels, and the spread
// between sittings of the whole comparison, for the entries that cannot show their own.
struct EntriesInTime {
  std::vector<std::vector<TimedInvocation>> timed;
  std::vector<std::vector<std::vector<std::size_t>>> sittings;
  std::vector<std::array<LogLevels, kFigureCount>> levels;
  std::array<PooledVariance, kFigureCount> comparison_wide;
};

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

// The baseline's figures by its runs: their summaries, and the runs themselves where the other
// entries are compared by runs with them.
struct BaselineRuns {
  std::array<Summary, kFigureCount> summaries;
  std::array<std::vector<double>, kFigureCount> runs;
};

BaselineRuns baselineRunsOf(const std::vector<MeasurementExport>& exports,
                            const GatheredEntry& baseline, CompareUnit unit) {
  BaselineRuns baseline_runs;
  for (std::size_t k = 0; k < kFigureCount; ++k) {
    std::vector<double> runs = runsOf(exports, baseline.exports, k);
    if (unit == CompareUnit::Runs) baseline_runs.runs[k] = runs;
    baseline_runs.summaries[k] = medianSummary(std::move(runs));
  }
  return baseline_runs;
}

// Which test an entry other than the baseline is compared by: by runs where asked, pair by
// pair where its invocations were taken in turn with the baseline's on one host, else by
// sittings. The pairs, where it is paired.
std::optional<Pairing> chooseTest(ComparisonEntry& entry, const EntriesInTime& in_time,
                                  std::size_t e, const std::string& baseline_host,
                                  const ComparisonSettings& settings) {
  if (settings.unit == CompareUnit::Runs) {
    entry.test = VerdictTest::Runs;
    return std::nullopt;
  }
  std::optional<Pairing> pairing;
  if (entry.host == baseline_host) {
    pairing = alternatingPairs(in_time.timed[e], in_time.timed[0], settings.pair_seconds);
  }
  entry.test = pairing ? VerdictTest::Paired : VerdictTest::Sittings;
  if (pairing) {
    entry.pairs = pairing->pairs.size();
    entry.unpaired_invocations = pairing->left_out;
  }
  return pairing;
}

// The baseline's figure k: its summary, its samples, and its own interval against itself, as
// the others' against it.
void compareBaselineFigure(FigureComparison& figure, std::size_t k,
                           const std::vector<MeasurementExport>& exports,
                           const GatheredEntry& baseline, const BaselineRuns& baseline_runs,
                           const EntriesInTime& in_time, CompareUnit unit) {
  figure.summary = baseline_runs.summaries[k];
  figure.samples = 0;
  for (const std::size_t place : baseline.exports) {
    figure.samples += exports[place].samples_ms[k].size();
  }
  if (unit == CompareUnit::Runs) {
    const Summary& own = figure.summary;
    if (own.ci_low && own.ci_high) {
      figure.speed_ratio_low = *own.ci_low / *own.ci_high;
      figure.speed_ratio_high = *own.ci_high / *own.ci_low;
    }
    return;
  }
  const InvocationTest itself =
      welchOnLogs(in_time.levels[0][k], in_time.levels[0][k], figure.significance_level);
  figure.speed_ratio_low = itself.speed_ratio_low;
  figure.speed_ratio_high = itself.speed_ratio_high;
}

// Figure k of entry e against the baseline's, by the entry's test.
void compareFigure(FigureComparison& figure, std::size_t k, std::size_t e,
                   const std::vector<MeasurementExport>& exports, const GatheredEntry& gathered,
                   const std::optional<Pairing>& pairing, const BaselineRuns& baseline_runs,
                   const EntriesInTime& in_time, const ComparisonSettings& settings,
                   ComparisonTables& tables) {
  DetectableDifferences& detectable = k < kPhaseCount ? tables.phase_detectable : tables.detectable;
  std::vector<double> runs = runsOf(exports, gathered.exports, k);
  figure.samples = runs.size();
  if (settings.unit == CompareUnit::Runs) {
    figure.summary = medianSummary(runs);
    compareRuns(figure, runs, baseline_runs.runs[k], baseline_runs.summaries[k], tables.u_nulls);
  } else if (pairing) {
    figure.summary = medianSummary(std::move(runs));
    std::vector<double> differences;
    differences.reserve(pairing->pairs.size());
    for (const Pairing::Pair& pair : pairing->pairs) {
      differences.push_back(pairDifference(pair, in_time.timed[e], in_time.timed[0], k));
    }
    comparePairs(figure, differences, detectable);
  } else {
    figure.summary = medianSummary(std::move(runs));
    compareSittings(figure, in_time.levels[e][k], in_time.levels[0][k], in_time.comparison_wide[k],
                    detectable);
  }
}

// Each export's entry by its label, taken before the entries are moved out of what was gathered.
std::vector<std::string> entryOfExport(const std::vector<MeasurementExport>& exports,
                                       const std::vector<GatheredEntry>& gathered) {
  std::vector<std::string> entry_of_export(exports.size());
  for (const GatheredEntry& one : gathered) {
    for (const std::size_t place : one.exports) entry_of_export[place] = one.entry.label;
  }
  return entry_of_export;
}

// The comparison's warnings, in the order the reports give them; entry_of_export and
// mixed_entries were worked out while the entries were still gathered.
void warnOfComparison(Comparison& comparison, const std::vector<MeasurementExport>& exports,
                      const std::vector<GatheredEntry>& gathered,
                      const std::vector<std::string>& entry_of_export,
                      std::vector<ComparisonWarning> mixed_entries,
                      const ComparisonSettings& settings) {
  warnOfMixedFiles(exports, comparison.warnings);
  warnOfFilesOwnWarnings(exports, entry_of_export, comparison.warnings);
  if (settings.unit == CompareUnit::Runs) {
    warnOfTooFewSamples(comparison.entries, settings.alpha, comparison.warnings);
    comparison.warnings.push_back(
        {kWarnRunsIgnoreDrift,
         tr("compared by runs (--unit=runs): the test takes every run for an independent "
            "sample and ignores the drift between invocations, so its p-values are far too "
            "small unless the machines were measured interleaved at the same moment")});
  }
  warnOfSingleInvocations(comparison.entries, settings.unit, comparison.warnings);
  if (settings.unit == CompareUnit::Invocations) {
    std::vector<std::vector<std::string>> untimed_files(gathered.size());
    for (std::size_t e = 0; e < gathered.size(); ++e) {
      for (const std::size_t place : exportsWithoutTime(exports, gathered[e].exports)) {
        untimed_files[e].push_back(exports[place].path);
      }
    }
    warnOfSittings(comparison.entries, untimed_files, settings.sitting_seconds,
                   comparison.warnings);
  }
  comparison.warnings.insert(comparison.warnings.end(), mixed_entries.begin(), mixed_entries.end());
}

// The entries in the order asked for; the baseline stays the baseline wherever it stands.
void orderEntries(Comparison& comparison, CompareSort sort) {
  if (sort == CompareSort::Total) {
    std::stable_sort(comparison.entries.begin(), comparison.entries.end(),
                     [](const ComparisonEntry& a, const ComparisonEntry& b) {
                       return a.figures[kPhaseCount].summary.median <
                              b.figures[kPhaseCount].summary.median;
                     });
  }
  for (std::size_t e = 0; e < comparison.entries.size(); ++e) {
    if (comparison.entries[e].baseline) comparison.baseline = e;
  }
}

}  // namespace

Comparison compareExports(const std::vector<MeasurementExport>& exports,
                          const ComparisonSettings& settings, ComparisonTables& tables) {
  Comparison comparison;
  comparison.alpha = settings.alpha;
  comparison.sitting_seconds = settings.sitting_seconds;
  comparison.pair_seconds = settings.pair_seconds;
  comparison.unit = settings.unit;
  comparison.files = exports.size();
  comparison.compared_on = settings.compared_on;
  noteMeasuredDays(exports, comparison);
  // Tables kept for another alpha cannot serve this one.
  std::optional<ComparisonTables> own_tables;
  if (tables.detectable.alpha() != settings.alpha) own_tables.emplace(settings.alpha);
  ComparisonTables& used = own_tables ? *own_tables : tables;

  std::vector<GatheredEntry> gathered = gatherEntries(exports, settings.pool);
  labelEntries(gathered);
  const EntriesInTime in_time = entriesInTime(exports, gathered, settings.sitting_seconds);
  // All copies at once, by sittings whatever the unit: each export holds one figure of them.
  std::vector<std::optional<CopiesComparison>> copies =
      compareCopies(gathered, exports, settings, used);
  const BaselineRuns baseline_runs = baselineRunsOf(exports, gathered.front(), settings.unit);
  // Before the entries are moved out of what was gathered.
  const std::vector<std::string> entry_of_export = entryOfExport(exports, gathered);
  std::vector<ComparisonWarning> mixed_entries;
  warnOfMixedEntries(gathered, mixed_entries);

  const std::string baseline_host = gathered.front().entry.host;
  comparison.entries.reserve(gathered.size());
  for (std::size_t e = 0; e < gathered.size(); ++e) {
    ComparisonEntry entry = std::move(gathered[e].entry);
    entry.baseline = e == 0;
    entry.copies = std::move(copies[e]);
    entry.sittings = in_time.sittings[e].size();
    const std::optional<Pairing> pairing =
        entry.baseline ? std::nullopt : chooseTest(entry, in_time, e, baseline_host, settings);
    for (std::size_t k = 0; k < kFigureCount; ++k) {
      FigureComparison& figure = entry.figures[k];
      figure.significance_level = significanceLevelOf(k, settings.alpha);
      if (entry.baseline) {
        compareBaselineFigure(figure, k, exports, gathered[e], baseline_runs, in_time,
                              settings.unit);
      } else {
        compareFigure(figure, k, e, exports, gathered[e], pairing, baseline_runs, in_time, settings,
                      used);
      }
    }
    std::array<double, kPhaseCount> phase_ratios{};
    for (std::size_t k = 0; k < kPhaseCount; ++k) phase_ratios[k] = entry.figures[k].speed_ratio;
    entry.geomean_speed_ratio = geometricMean(phase_ratios);
    comparison.entries.push_back(std::move(entry));
  }
  warnOfComparison(comparison, exports, gathered, entry_of_export, std::move(mixed_entries),
                   settings);
  orderEntries(comparison, settings.sort);
  return comparison;
}

std::string ratioText(double ratio) {
  return formatted(ratio < 0.1 ? "%.3f" : "%.2f", ratio);
}

}  // namespace nopeustesti
