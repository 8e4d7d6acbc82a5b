#include "compare/comparison.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "compare/comparison_statistics.h"
#include "compare/comparison_units.h"
#include "compare/comparison_warnings.h"
#include "compare/figure_verdict.h"
#include "compare/gathered_entries.h"
#include "compare/sittings.h"
#include "text/messages.h"

namespace nopeustesti {

namespace {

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
                      std::vector<ComparisonWarning> mixed_entries, const ComparisonUnit& unit) {
  warnOfMixedFiles(exports, comparison.warnings);
  warnOfFilesOwnWarnings(exports, entry_of_export, comparison.warnings);
  unit.warn(comparison, exports, gathered);
  comparison.warnings.insert(comparison.warnings.end(), mixed_entries.begin(), mixed_entries.end());
}

// Entry e, its figures compared by the unit: the baseline's against itself, another's against
// the baseline's.
ComparisonEntry compareEntry(GatheredEntry& gathered, std::size_t e,
                             const std::vector<MeasurementExport>& exports,
                             const ComparisonSettings& settings, ComparisonUnit& unit) {
  ComparisonEntry entry = std::move(gathered.entry);
  entry.baseline = e == 0;
  if (!entry.baseline) unit.chooseTest(entry, e);
  for (std::size_t k = 0; k < kFigureCount; ++k) {
    FigureComparison& figure = entry.figures[k];
    figure.significance_level = significanceLevelOf(k, settings.alpha);
    std::vector<double> runs = runsOf(exports, gathered.exports, k);
    figure.samples = runs.size();
    if (entry.baseline) {
      unit.compareBaseline(figure, k, std::move(runs));
    } else {
      unit.compare(figure, k, e, std::move(runs));
    }
  }
  std::array<double, kPhaseCount> phase_ratios{};
  for (std::size_t k = 0; k < kPhaseCount; ++k) phase_ratios[k] = entry.figures[k].speed_ratio;
  entry.geomean_speed_ratio = geometricMean(phase_ratios);
  return entry;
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
  const std::unique_ptr<ComparisonUnit> unit =
      comparisonUnit(settings, exports, gathered, in_time, used);
  // Before the entries are moved out of what was gathered.
  const std::vector<std::string> entry_of_export = entryOfExport(exports, gathered);
  std::vector<ComparisonWarning> mixed_entries;
  warnOfMixedEntries(gathered, mixed_entries);

  comparison.entries.reserve(gathered.size());
  for (std::size_t e = 0; e < gathered.size(); ++e) {
    ComparisonEntry entry = compareEntry(gathered[e], e, exports, settings, *unit);
    entry.copies = std::move(copies[e]);
    entry.sittings = in_time.sittings[e].size();
    comparison.entries.push_back(std::move(entry));
  }
  warnOfComparison(comparison, exports, gathered, entry_of_export, std::move(mixed_entries), *unit);
  orderEntries(comparison, settings.sort);
  return comparison;
}

std::string ratioText(double ratio) {
  return formatted(ratio < 0.1 ? "%.3f" : "%.2f", ratio);
}

}  // namespace nopeustesti
