#include "compare/comparison.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <span>

#include "compare/comparison_statistics.h"
#include "compare/comparison_units.h"
#include "compare/comparison_warnings.h"
#include "compare/figure_verdict.h"
#include "compare/gathered_entries.h"
#include "compare/sitting_warnings.h"
#include "compare/sittings.h"
#include "text/messages.h"

namespace nopeustesti {

namespace {

// The copies of every entry that has them against those of the first such entry, by the
// sittings of the exports with copies (each export one invocation of copies).
void compareCopies(std::deque<GatheredEntry>& gathered, const ComparisonSettings& settings,
                   StatisticsCache& tables) {
  const auto has_copies = [](const GatheredEntry& one) { return one.copies != nullptr; };
  if (std::none_of(gathered.begin(), gathered.end(), has_copies)) return;
  std::optional<std::size_t> baseline;
  std::vector<std::array<LogLevels, kFigureCount>> levels(gathered.size());
  std::vector<std::size_t> sittings(gathered.size());
  std::array<PooledVariance, kFigureCount> pooled;
  for (std::size_t e = 0; e < gathered.size(); ++e) {
    if (!gathered[e].copies) continue;
    if (!baseline) baseline = e;
    const std::vector<TimedInvocation>& timed = gathered[e].copies->timed;
    const auto grouped = sittingsOf(timed, settings.sitting_seconds);
    sittings[e] = grouped.size();
    for (std::size_t k = 0; k < kFigureCount; ++k) {
      levels[e][k] = logLevelsOfLogs(sittingLevels(timed, grouped, k));
      pooled[k].add(levels[e][k]);
    }
  }
  for (std::size_t e = 0; e < gathered.size(); ++e) {
    if (!gathered[e].copies) continue;
    const GatheredCopies& one = *gathered[e].copies;
    CopiesComparison& compared = gathered[e].copies_compared.emplace();
    compared.count = one.first_count;
    compared.invocations = one.timed.size();
    compared.sittings = sittings[e];
    compared.baseline = e == *baseline;
    compared.scaling = median(one.scalings);
    for (std::size_t k = 0; k < kFigureCount; ++k) {
      FigureComparison& figure = compared.figures[k];
      figure.summary = medianSummary(one.medians_ms[k]);
      figure.samples = one.timed.size();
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
}

// The entry of what was gathered, its figures still to be compared; what the entry takes is
// moved out.
ComparisonEntry entryOf(GatheredEntry& one, std::size_t sittings, const EntryGathering& gathering) {
  ComparisonEntry entry;
  entry.files = std::move(one.files);
  entry.label = std::move(one.label);
  entry.host = std::move(one.host);
  entry.description = std::move(one.description);
  entry.version = gathering.versions()[one.version];
  entry.build_type = gathering.buildTypes()[one.build_type];
  entry.processor = std::move(one.processor);
  entry.processors = one.processors;
  entry.invocations = one.invocations;
  entry.sittings = sittings;
  entry.copies = std::move(one.copies_compared);
  return entry;
}

// The comparison's warnings that concern what the exports gave, in the order the reports give
// them, before the entries are compared: those about the figures follow them.
void warnOfFiles(Comparison& comparison, const EntryGathering& gathering) {
  const std::vector<std::string>& versions = gathering.versions().all();
  const std::vector<std::string>& build_types = gathering.buildTypes().all();
  warnOfMixedFiles({versions.begin(), versions.end()}, {build_types.begin(), build_types.end()},
                   comparison.warnings);
  warnOfFilesOwnWarnings(gathering.fileWarnings(), gathering.gathered(), comparison.warnings);
}

// The warnings about the entries' figures and times, in the order the reports give them: the
// unit's, then those of entries that pool different systems.
void warnOfFigures(Comparison& comparison, const ComparisonUnit& unit,
                   const std::vector<std::vector<std::string>>& untimed_files,
                   std::vector<ComparisonWarning> mixed_entries) {
  unit.warn(comparison, untimed_files);
  comparison.warnings.insert(comparison.warnings.end(),
                             std::make_move_iterator(mixed_entries.begin()),
                             std::make_move_iterator(mixed_entries.end()));
}

// The files of each entry that leave some invocation without a time stamp.
std::vector<std::vector<std::string>> untimedFilesOf(const std::deque<GatheredEntry>& gathered) {
  std::vector<std::vector<std::string>> untimed(gathered.size());
  for (std::size_t e = 0; e < gathered.size(); ++e) {
    for (const std::size_t file : gathered[e].untimed_files) {
      untimed[e].push_back(gathered[e].files[file]);
    }
  }
  return untimed;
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
                          const ComparisonSettings& settings) {
  StatisticsCache tables(settings.alpha);
  return compareExports(exports, settings, tables);
}

Comparison compareExports(const std::vector<MeasurementExport>& exports,
                          const ComparisonSettings& settings, StatisticsCache& tables) {
  EntryGathering gathering(settings.pool);
  for (const MeasurementExport& exported : exports) gathering.add(MeasurementExport(exported));
  return compareGathered(std::move(gathering), settings, tables);
}

Comparison compareGathered(EntryGathering&& gathering, const ComparisonSettings& settings,
                           StatisticsCache& tables) {
  Comparison comparison;
  comparison.alpha = settings.alpha;
  comparison.sitting_seconds = settings.sitting_seconds;
  comparison.pair_seconds = settings.pair_seconds;
  comparison.unit = settings.unit;
  comparison.files = gathering.files();
  comparison.compared_on = settings.compared_on;
  comparison.first_measured_on = gathering.firstDay();
  comparison.last_measured_on = gathering.lastDay();
  // Tables kept for another alpha cannot serve this one.
  std::optional<StatisticsCache> own_tables;
  if (tables.detectable.alpha() != settings.alpha) own_tables.emplace(settings.alpha);
  StatisticsCache& used = own_tables ? *own_tables : tables;

  std::deque<GatheredEntry>& gathered = gathering.gathered();
  labelEntries(gathered);
  const std::array<PooledVariance, kFigureCount> comparison_wide =
      comparisonWide(gathered, settings.sitting_seconds);
  // All copies at once, by sittings whatever the unit: each export holds one figure of them.
  compareCopies(gathered, settings, used);
  warnOfFiles(comparison, gathering);
  std::vector<ComparisonWarning> mixed_entries;
  warnOfMixedEntries(gathered, gathering.kernels(), mixed_entries);
  const std::vector<std::vector<std::string>> untimed_files = untimedFilesOf(gathered);

  // Each entry made and compared in turn, and what it was gathered from let go at once: the
  // baseline's runs and invocations serve the entries after it.
  const std::size_t count = gathered.size();
  GatheredEntry baseline = std::move(gathered.front());
  gathered.pop_front();
  const EntryInTime baseline_time = entryInTime(baseline, settings.sitting_seconds);
  const std::unique_ptr<ComparisonUnit> unit =
      comparisonUnit(settings, baseline, baseline_time, comparison_wide, used);
  std::deque<ComparisonEntry>& entries = comparison.entries;
  std::vector<double> scratch;
  GatheredEntry taken;
  for (std::size_t e = 0; e < count; ++e) {
    if (e > 0) {
      taken = std::move(gathered.front());
      gathered.pop_front();
    }
    GatheredEntry& one = e == 0 ? baseline : taken;
    const EntryInTime own_time =
        e == 0 ? baseline_time : entryInTime(one, settings.sitting_seconds);
    ComparisonEntry& entry = entries.emplace_back(entryOf(one, own_time.sittings, gathering));
    entry.baseline = e == 0;
    if (!entry.baseline) unit->chooseTest(entry, one, own_time);
    for (std::size_t k = 0; k < kFigureCount; ++k) {
      FigureComparison& figure = entry.figures[k];
      figure.significance_level = significanceLevelOf(k, settings.alpha);
      const std::span<double> runs = one.runsOf(k, scratch);
      figure.samples = runs.size();
      figure.summary = one.summarised ? one.summaries[k] : medianSummaryInPlace(runs);
      if (entry.baseline) {
        unit->compareBaseline(figure, k, runs);
      } else {
        unit->compare(figure, k, runs, entries[0].figures[k]);
      }
    }
    std::array<double, kPhaseCount> phase_ratios{};
    for (std::size_t k = 0; k < kPhaseCount; ++k) phase_ratios[k] = entry.figures[k].speed_ratio;
    entry.geomean_speed_ratio = geometricMean(phase_ratios);
  }
  gathering = EntryGathering(settings.pool);
  warnOfFigures(comparison, *unit, untimed_files, std::move(mixed_entries));
  orderEntries(comparison, settings.sort);
  return comparison;
}

std::string ratioText(double ratio) {
  return formatted(ratio < 0.1 ? "%.3f" : "%.2f", ratio);
}

}  // namespace nopeustesti
