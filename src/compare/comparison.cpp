#include "compare/comparison.h"

#include <algorithm>
#include <cmath>

#include "compare/comparison_statistics.h"
#include "compare/comparison_warnings.h"
#include "compare/figure_verdict.h"
#include "compare/gathered_entries.h"
#include "compare/sitting_warnings.h"
#include "compare/sittings.h"
#include "console/messages.h"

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

Comparison compareExports(const std::vector<MeasurementExport>& exports,
                          const ComparisonSettings& settings, ComparisonTables& tables) {
  Comparison comparison;
  comparison.alpha = settings.alpha;
  comparison.sitting_seconds = settings.sitting_seconds;
  comparison.pair_seconds = settings.pair_seconds;
  comparison.unit = settings.unit;
  comparison.files = exports.size();
  comparison.compared_on = settings.compared_on;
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
  // Tables kept for another alpha cannot serve this one.
  std::optional<ComparisonTables> own_tables;
  if (tables.detectable.alpha() != settings.alpha) own_tables.emplace(settings.alpha);
  ComparisonTables& used = own_tables ? *own_tables : tables;

  std::vector<GatheredEntry> gathered = gatherEntries(exports, settings.pool);
  labelEntries(gathered);
  const std::size_t entry_count = gathered.size();

  // Each entry's invocations in time, their sittings and the sittings' levels, and the spread
  // between sittings of the whole comparison, for the entries that cannot show their own.
  std::vector<std::vector<TimedInvocation>> timed(entry_count);
  std::vector<std::vector<std::vector<std::size_t>>> sittings(entry_count);
  std::vector<std::array<LogLevels, kFigureCount>> levels(entry_count);
  std::array<PooledVariance, kFigureCount> comparison_wide;
  for (std::size_t e = 0; e < entry_count; ++e) {
    timed[e] = timedInvocationsOf(exports, gathered[e].exports);
    sittings[e] = sittingsOf(timed[e], settings.sitting_seconds);
    for (std::size_t k = 0; k < kFigureCount; ++k) {
      levels[e][k] = logLevelsOfLogs(sittingLevels(timed[e], sittings[e], k));
      comparison_wide[k].add(levels[e][k]);
    }
  }

  // All copies at once, by sittings whatever the unit: each export holds one figure of them.
  std::vector<std::optional<CopiesComparison>> copies =
      compareCopies(gathered, exports, settings, used);

  // The baseline's runs are kept while the other entries are compared by runs with them.
  std::array<Summary, kFigureCount> baseline_summaries;
  std::array<std::vector<double>, kFigureCount> baseline_runs;
  for (std::size_t k = 0; k < kFigureCount; ++k) {
    std::vector<double> runs = runsOf(exports, gathered.front().exports, k);
    if (settings.unit == CompareUnit::Runs) baseline_runs[k] = runs;
    baseline_summaries[k] = medianSummary(std::move(runs));
  }

  std::vector<std::string> entry_of_export(exports.size());
  for (const GatheredEntry& one : gathered) {
    for (const std::size_t place : one.exports) entry_of_export[place] = one.entry.label;
  }

  // Before the entries are moved out of what was gathered.
  std::vector<ComparisonWarning> mixed_entries;
  warnOfMixedEntries(gathered, mixed_entries);

  const std::string baseline_host = gathered.front().entry.host;
  comparison.entries.reserve(entry_count);
  for (std::size_t e = 0; e < entry_count; ++e) {
    ComparisonEntry entry = std::move(gathered[e].entry);
    entry.baseline = e == 0;
    entry.copies = std::move(copies[e]);
    entry.sittings = sittings[e].size();
    // Invocations taken in turn with the baseline's on one host are compared pair by pair.
    std::optional<Pairing> pairing;
    if (!entry.baseline) {
      if (settings.unit == CompareUnit::Runs) {
        entry.test = VerdictTest::Runs;
      } else {
        if (entry.host == baseline_host) {
          pairing = alternatingPairs(timed[e], timed[0], settings.pair_seconds);
        }
        entry.test = pairing ? VerdictTest::Paired : VerdictTest::Sittings;
        if (pairing) {
          entry.pairs = pairing->pairs.size();
          entry.unpaired_invocations = pairing->left_out;
        }
      }
    }
    for (std::size_t k = 0; k < kFigureCount; ++k) {
      FigureComparison& figure = entry.figures[k];
      figure.significance_level = significanceLevelOf(k, settings.alpha);
      DetectableDifferences& detectable = k < kPhaseCount ? used.phase_detectable : used.detectable;
      if (entry.baseline) {
        figure.summary = baseline_summaries[k];
        figure.samples = 0;
        for (const std::size_t place : gathered[e].exports) {
          figure.samples += exports[place].samples_ms[k].size();
        }
        // Its own interval against itself, as the others' against it.
        if (settings.unit == CompareUnit::Runs) {
          const Summary& own = figure.summary;
          if (own.ci_low && own.ci_high) {
            figure.speed_ratio_low = *own.ci_low / *own.ci_high;
            figure.speed_ratio_high = *own.ci_high / *own.ci_low;
          }
        } else {
          const InvocationTest itself =
              welchOnLogs(levels[e][k], levels[e][k], figure.significance_level);
          figure.speed_ratio_low = itself.speed_ratio_low;
          figure.speed_ratio_high = itself.speed_ratio_high;
        }
        continue;
      }
      std::vector<double> runs = runsOf(exports, gathered[e].exports, k);
      figure.samples = runs.size();
      if (settings.unit == CompareUnit::Runs) {
        figure.summary = medianSummary(runs);
        compareRuns(figure, runs, baseline_runs[k], baseline_summaries[k], used.u_nulls);
      } else if (pairing) {
        figure.summary = medianSummary(std::move(runs));
        std::vector<double> differences;
        differences.reserve(pairing->pairs.size());
        for (const Pairing::Pair& pair : pairing->pairs) {
          differences.push_back(pairDifference(pair, timed[e], timed[0], k));
        }
        comparePairs(figure, differences, detectable);
      } else {
        figure.summary = medianSummary(std::move(runs));
        compareSittings(figure, levels[e][k], levels[0][k], comparison_wide[k], detectable);
      }
    }
    std::array<double, kPhaseCount> phase_ratios{};
    for (std::size_t k = 0; k < kPhaseCount; ++k) phase_ratios[k] = entry.figures[k].speed_ratio;
    entry.geomean_speed_ratio = geometricMean(phase_ratios);
    comparison.entries.push_back(std::move(entry));
  }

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
    std::vector<std::vector<std::string>> untimed_files(entry_count);
    for (std::size_t e = 0; e < entry_count; ++e) {
      for (const std::size_t place : exportsWithoutTime(exports, gathered[e].exports)) {
        untimed_files[e].push_back(exports[place].path);
      }
    }
    warnOfSittings(comparison.entries, untimed_files, settings.sitting_seconds,
                   comparison.warnings);
  }
  comparison.warnings.insert(comparison.warnings.end(), mixed_entries.begin(), mixed_entries.end());

  if (settings.sort == CompareSort::Total) {
    std::stable_sort(comparison.entries.begin(), comparison.entries.end(),
                     [](const ComparisonEntry& a, const ComparisonEntry& b) {
                       return a.figures[kPhaseCount].summary.median <
                              b.figures[kPhaseCount].summary.median;
                     });
  }
  for (std::size_t e = 0; e < comparison.entries.size(); ++e) {
    if (comparison.entries[e].baseline) comparison.baseline = e;
  }
  return comparison;
}

std::size_t entriesOf(const std::vector<MeasurementExport>& exports, bool pool) {
  std::size_t entries = 0;
  placesOf(exports, pool, entries);
  return entries;
}

std::string ratioText(double ratio) {
  return formatted(ratio < 0.1 ? "%.3f" : "%.2f", ratio);
}

}  // namespace nopeustesti
