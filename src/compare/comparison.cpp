#include "compare/comparison.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <tuple>

#include "compare/comparison_statistics.h"
#include "console/messages.h"

namespace nopeustesti {

namespace {

// An entry being gathered: which exports it is made of, and its invocations' medians.
struct Gathered {
  ComparisonEntry entry;
  std::vector<std::size_t> exports;  // places in the exports given
  std::array<std::vector<double>, kFigureCount> invocation_medians_ms;
  // Of its exports with copies, one each: the copies' medians, the time a single run's worth
  // of work took at once (median / jobs), the whole run's scaling and the copies.
  std::array<std::vector<double>, kFigureCount> copies_medians_ms;
  std::array<std::vector<double>, kFigureCount> copies_work_ms;
  std::vector<double> copies_scalings;
  std::vector<int> jobs;
  std::vector<std::pair<std::optional<std::string>, std::optional<int>>> processors;
};

using MachineKey = std::tuple<std::optional<std::string>, std::string, std::string, std::string>;

MachineKey machineOf(const MeasurementExport& exported) {
  return {exported.description, exported.host, exported.version, exported.build_type};
}

std::string fileNameOf(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

// Each export's place among the entries, and how many entries there are.
std::vector<std::size_t> placesOf(const std::vector<MeasurementExport>& exports, bool pool,
                                  std::size_t& entries) {
  std::vector<std::size_t> places;
  places.reserve(exports.size());
  std::map<MachineKey, std::size_t> place_of;
  entries = 0;
  for (const MeasurementExport& exported : exports) {
    std::size_t place = entries;
    if (pool) {
      const auto [found, added] = place_of.try_emplace(machineOf(exported), place);
      place = found->second;
    }
    if (place == entries) ++entries;
    places.push_back(place);
  }
  return places;
}

std::vector<Gathered> gather(const std::vector<MeasurementExport>& exports, bool pool) {
  std::size_t entries = 0;
  const std::vector<std::size_t> places = placesOf(exports, pool, entries);
  std::vector<Gathered> gathered(entries);
  for (std::size_t i = 0; i < exports.size(); ++i) {
    const MeasurementExport& exported = exports[i];
    Gathered& into = gathered[places[i]];
    if (into.exports.empty()) {
      into.entry.host = exported.host;
      into.entry.description = exported.description;
      into.entry.version = exported.version;
      into.entry.build_type = exported.build_type;
    }
    into.exports.push_back(i);
    into.entry.files.push_back(exported.path);
    if (into.processors.empty()) {
      into.entry.processor = exported.processor;
      into.entry.processors = exported.processors;
    }
    into.processors.emplace_back(exported.processor, exported.processors);
    if (const auto& copies = exported.copies) {
      into.jobs.push_back(copies->jobs);
      into.copies_scalings.push_back(copies->scaling[kPhaseCount]);
      for (std::size_t k = 0; k < kFigureCount; ++k) {
        into.copies_medians_ms[k].push_back(copies->median_ms[k]);
        into.copies_work_ms[k].push_back(copies->median_ms[k] / copies->jobs);
      }
    }
    // An export made without its invocations' medians (not by the reader) is one invocation.
    if (exported.invocation_medians_ms.empty()) {
      into.entry.invocations += 1;
      for (std::size_t k = 0; k < kFigureCount; ++k) {
        into.invocation_medians_ms[k].push_back(median(exported.samples_ms[k]));
      }
      continue;
    }
    into.entry.invocations += exported.invocation_medians_ms.size();
    for (const auto& medians : exported.invocation_medians_ms) {
      for (std::size_t k = 0; k < kFigureCount; ++k) {
        into.invocation_medians_ms[k].push_back(medians[k]);
      }
    }
  }
  return gathered;
}

// One figure's runs of all an entry's exports together.
std::vector<double> runsOf(const std::vector<MeasurementExport>& exports,
                           const std::vector<std::size_t>& places, std::size_t k) {
  std::size_t count = 0;
  for (const std::size_t place : places) count += exports[place].samples_ms[k].size();
  std::vector<double> runs;
  runs.reserve(count);
  for (const std::size_t place : places) {
    const std::vector<double>& samples = exports[place].samples_ms[k];
    runs.insert(runs.end(), samples.begin(), samples.end());
  }
  return runs;
}

// Labels that two entries share get their first file's name, so that every row can be told
// from the others: two versions of one machine, or one machine's files kept apart. A label
// stays the file's text: each output shows it as it can (a terminal escaped, JSON as it is).
void label(std::vector<Gathered>& gathered) {
  std::map<std::string, int> uses;
  for (Gathered& one : gathered) {
    ComparisonEntry& entry = one.entry;
    if (entry.description && !entry.description->empty()) {
      entry.label = *entry.description;
    } else if (!entry.host.empty()) {
      entry.label = entry.host;
    } else {
      entry.label = fileNameOf(entry.files.front());
    }
    ++uses[entry.label];
  }
  for (Gathered& one : gathered) {
    ComparisonEntry& entry = one.entry;
    const std::string name = fileNameOf(entry.files.front());
    if (uses[entry.label] > 1 && entry.label != name) entry.label += " (" + name + ")";
  }
}

// The figure by runs: the U test over all of them and the ratio of their medians.
void compareRuns(FigureComparison& figure, const std::vector<double>& runs,
                 const std::vector<double>& baseline_runs, const Summary& baseline, double alpha,
                 UNullDistributions& u_nulls) {
  figure.speed_ratio = baseline.median / figure.summary.median;
  if (baseline.ci_low && baseline.ci_high && figure.summary.ci_low && figure.summary.ci_high) {
    figure.speed_ratio_low = *baseline.ci_low / *figure.summary.ci_high;
    figure.speed_ratio_high = *baseline.ci_high / *figure.summary.ci_low;
  }
  figure.p_value = mannWhitneyU(runs, baseline_runs, u_nulls).p_value;
  figure.significant = *figure.p_value < alpha;
}

// The pooled variance of the logarithms of invocation levels, from sides with at least two.
class PooledVariance {
 public:
  void add(const LogLevels& levels) {
    if (levels.count < 2) return;
    squares_ += levels.variance * static_cast<double>(levels.count - 1);
    degrees_ += static_cast<double>(levels.count - 1);
  }
  std::optional<double> variance() const {
    return degrees_ > 0 ? std::optional(squares_ / degrees_) : std::nullopt;
  }

 private:
  double squares_ = 0;
  double degrees_ = 0;
};

// The figure by invocations: Welch's t on the logarithms of their medians, and what it could
// have found with the spread between invocations that the two sides show (or, with one
// invocation on each, that of the whole comparison).
void compareInvocations(FigureComparison& figure, const LogLevels& levels,
                        const LogLevels& baseline, const std::optional<double>& comparison_variance,
                        double alpha, DetectableDifferences& detectable) {
  const InvocationTest test = welchOnLogs(levels, baseline);
  figure.speed_ratio = test.speed_ratio;
  figure.speed_ratio_low = test.speed_ratio_low;
  figure.speed_ratio_high = test.speed_ratio_high;
  figure.p_value = test.p_value;
  if (test.p_value) figure.significant = *test.p_value < alpha;

  PooledVariance pooled;
  pooled.add(levels);
  pooled.add(baseline);
  const std::optional<double> variance =
      pooled.variance() ? pooled.variance() : comparison_variance;
  if (!variance) return;
  const double log_spread = std::sqrt(*variance);
  if (test.p_value) {
    figure.detectable_difference_pct =
        detectable.detectablePct(log_spread, levels.count, baseline.count);
  }
  figure.invocations_for_5_pct = detectable.invocationsFor(5, log_spread);
  figure.invocations_for_10_pct = detectable.invocationsFor(10, log_spread);
}

// How many entries a warning names before it counts the rest: its line stays a line.
constexpr std::size_t kEntriesNamed = 3;
// How many of the files' own texts (versions, build types, warnings) it names.
constexpr std::size_t kTextsNamed = 10;

// "A, B, C", or the first few and how many more.
std::string listed(const std::vector<std::string>& items, std::size_t named) {
  std::string text;
  for (std::size_t i = 0; i < std::min(items.size(), named); ++i) {
    text += (i == 0 ? "" : ", ") + items[i];
  }
  if (items.size() > named) {
    const unsigned long more = items.size() - named;
    text = formatted(trPlural("%s and %lu more", "%s and %lu more", more), text.c_str(), more);
  }
  return text;
}

// Each text once, in the order first met.
void addOnce(std::vector<std::string>& items, const std::string& item) {
  if (std::find(items.begin(), items.end(), item) == items.end()) items.push_back(item);
}

// The files' own warnings in one line: a file alone by its name, as it says them; several by
// each warning once, with the entries whose files carry it.
void warnOfFilesOwnWarnings(const std::vector<MeasurementExport>& exports,
                            const std::vector<std::string>& entry_of_export,
                            std::vector<ComparisonWarning>& warnings) {
  std::vector<std::size_t> warning_files;
  std::vector<std::string> entries;
  std::vector<std::pair<std::string, std::vector<std::string>>> entries_of_text;
  for (std::size_t i = 0; i < exports.size(); ++i) {
    if (exports[i].own_warnings.empty()) continue;
    warning_files.push_back(i);
    addOnce(entries, entry_of_export[i]);
    for (const std::string& text : exports[i].own_warnings) {
      auto found = std::find_if(entries_of_text.begin(), entries_of_text.end(),
                                [&](const auto& known) { return known.first == text; });
      if (found == entries_of_text.end()) {
        entries_of_text.push_back({text, {}});
        found = entries_of_text.end() - 1;
      }
      addOnce(found->second, entry_of_export[i]);
    }
  }
  if (warning_files.empty()) return;
  if (warning_files.size() == 1) {
    const MeasurementExport& exported = exports[warning_files.front()];
    warnings.push_back({kWarnFileWarnings,
                        formatted(tr("%s warns of its own figures: %s"), exported.path.c_str(),
                                  listed(exported.own_warnings, kTextsNamed).c_str()),
                        entries});
    return;
  }
  // "; " between them, as a warning's own text may hold commas.
  std::string told;
  for (const auto& [text, concerned] : entries_of_text) {
    told += (told.empty() ? "" : "; ") +
            formatted("%s (%s)", text.c_str(), listed(concerned, kEntriesNamed).c_str());
  }
  const unsigned long files = warning_files.size();
  warnings.push_back({kWarnFileWarnings,
                      formatted(trPlural("%lu file warns of its own figures: %s",
                                         "%lu files warn of their own figures: %s", files),
                                files, told.c_str()),
                      entries});
}

void warnOfMixedFiles(const std::vector<MeasurementExport>& exports,
                      std::vector<ComparisonWarning>& warnings) {
  std::set<std::string> versions;
  std::set<std::string> build_types;
  for (const MeasurementExport& exported : exports) {
    versions.insert(exported.version);
    build_types.insert(exported.build_type);
  }
  if (versions.size() > 1) {
    warnings.push_back(
        {kWarnMixedVersions,
         formatted(tr("the files come from different versions of nopeustesti (%s): their "
                      "workloads or timing may differ"),
                   listed({versions.begin(), versions.end()}, kTextsNamed).c_str())});
  }
  if (build_types.size() > 1) {
    warnings.push_back(
        {kWarnMixedBuildTypes,
         formatted(tr("the files come from different build types (%s): a build that is not "
                      "optimised is slower than its machine"),
                   listed({build_types.begin(), build_types.end()}, kTextsNamed).c_str())});
  }
}

// The entries whose samples are too few for the exact test to reach below alpha against the
// baseline's, in any figure.
void warnOfTooFewSamples(const std::vector<ComparisonEntry>& entries, double alpha,
                         std::vector<ComparisonWarning>& warnings) {
  const ComparisonEntry& baseline = entries.front();
  std::vector<std::string> too_few;
  std::vector<std::string> concerned;
  for (std::size_t e = 1; e < entries.size(); ++e) {
    double worst = 0;
    std::size_t n1 = 0;
    std::size_t n2 = 0;
    for (int k = 0; k < kFigureCount; ++k) {
      const std::size_t ours = entries[e].figures[static_cast<std::size_t>(k)].samples;
      const std::size_t theirs = baseline.figures[static_cast<std::size_t>(k)].samples;
      const double smallest = smallestExactPValue(static_cast<int>(ours), static_cast<int>(theirs));
      if (smallest > worst) std::tie(worst, n1, n2) = std::tuple(smallest, ours, theirs);
    }
    if (worst >= alpha) {
      too_few.push_back(formatted(tr("%s (%zu samples against %zu: p is at least %.3g)"),
                                  entries[e].label.c_str(), n1, n2, worst));
      concerned.push_back(entries[e].label);
    }
  }
  if (too_few.empty()) return;
  warnings.push_back(
      {kWarnTooFewSamples,
       formatted(tr("too few samples for a significant result at alpha %g: %s; make more runs "
                    "(--runs) or more invocations"),
                 alpha, listed(too_few, kEntriesNamed).c_str()),
       concerned});
}

void warnOfSingleInvocations(const std::vector<ComparisonEntry>& entries, CompareUnit unit,
                             std::vector<ComparisonWarning>& warnings) {
  std::vector<std::string> single;
  for (const ComparisonEntry& entry : entries) {
    if (entry.invocations == 1) single.push_back(entry.label);
  }
  if (single.empty()) return;
  const unsigned long count = single.size();
  if (unit == CompareUnit::Invocations) {
    warnings.push_back(
        {kWarnSingleInvocation,
         formatted(trPlural("%s comes from a single invocation, and one invocation cannot tell "
                            "the machine from the moment: its figures have no verdict (?); "
                            "measure each machine in several invocations spread over the time "
                            "the comparison should hold for",
                            "%s come from a single invocation each, and one invocation cannot "
                            "tell the machine from the moment: their figures have no verdict "
                            "(?); measure each machine in several invocations spread over the "
                            "time the comparison should hold for",
                            count),
                   listed(single, kEntriesNamed).c_str()),
         single});
    return;
  }
  warnings.push_back(
      {kWarnSingleInvocation,
       formatted(trPlural("%s comes from a single invocation: its interval cannot include the "
                          "drift between invocations, which on a shared or loaded machine is "
                          "far larger than the spread within one; measure each machine in "
                          "several invocations at different times",
                          "%s come from a single invocation each: their intervals cannot "
                          "include the drift between invocations, which on a shared or loaded "
                          "machine is far larger than the spread within one; measure each "
                          "machine in several invocations at different times",
                          count),
                 listed(single, kEntriesNamed).c_str()),
       single});
}

// The copies of every entry that has them against those of the first such entry.
std::vector<std::optional<CopiesComparison>> compareCopies(const std::vector<Gathered>& gathered,
                                                           double alpha,
                                                           DetectableDifferences& detectable) {
  std::vector<std::optional<CopiesComparison>> copies(gathered.size());
  std::optional<std::size_t> baseline;
  std::vector<std::array<LogLevels, kFigureCount>> levels(gathered.size());
  std::array<PooledVariance, kFigureCount> pooled;
  for (std::size_t e = 0; e < gathered.size(); ++e) {
    if (gathered[e].jobs.empty()) continue;
    if (!baseline) baseline = e;
    for (std::size_t k = 0; k < kFigureCount; ++k) {
      levels[e][k] = logLevelsOf(gathered[e].copies_work_ms[k]);
      pooled[k].add(levels[e][k]);
    }
  }
  if (!baseline) return copies;
  for (std::size_t e = 0; e < gathered.size(); ++e) {
    const Gathered& one = gathered[e];
    if (one.jobs.empty()) continue;
    CopiesComparison& compared = copies[e].emplace();
    compared.jobs = one.jobs.front();
    compared.invocations = one.jobs.size();
    compared.baseline = e == *baseline;
    compared.scaling = median(one.copies_scalings);
    for (std::size_t k = 0; k < kFigureCount; ++k) {
      FigureComparison& figure = compared.figures[k];
      figure.summary = summarise(one.copies_medians_ms[k]);
      figure.samples = one.jobs.size();
      if (compared.baseline) {
        const InvocationTest itself = welchOnLogs(levels[e][k], levels[e][k]);
        figure.speed_ratio_low = itself.speed_ratio_low;
        figure.speed_ratio_high = itself.speed_ratio_high;
        continue;
      }
      compareInvocations(figure, levels[e][k], levels[*baseline][k], pooled[k].variance(), alpha,
                         detectable);
    }
  }
  return copies;
}

// Entries whose exports disagree on the processor, or on the copies they ran.
void warnOfMixedEntries(const std::vector<Gathered>& gathered,
                        std::vector<ComparisonWarning>& warnings) {
  std::vector<std::string> mixed_processors;
  std::vector<std::string> mixed_jobs;
  for (const Gathered& one : gathered) {
    for (const auto& processor : one.processors) {
      if (processor != one.processors.front()) {
        mixed_processors.push_back(one.entry.label);
        break;
      }
    }
    for (const int jobs : one.jobs) {
      if (jobs != one.jobs.front()) {
        mixed_jobs.push_back(one.entry.label);
        break;
      }
    }
  }
  if (!mixed_processors.empty()) {
    warnings.push_back(
        {kWarnMixedProcessors,
         formatted(tr("the exports of %s name different processors: each entry shows its first "
                      "file's; keep different machines apart with --no-pool or a description"),
                   listed(mixed_processors, kEntriesNamed).c_str()),
         mixed_processors});
  }
  if (!mixed_jobs.empty()) {
    warnings.push_back(
        {kWarnMixedJobs,
         formatted(tr("the exports of %s ran different numbers of copies: each entry shows its "
                      "first file's, and its copies' medians are of different work"),
                   listed(mixed_jobs, kEntriesNamed).c_str()),
         mixed_jobs});
  }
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

  std::vector<Gathered> gathered = gather(exports, settings.pool);
  label(gathered);
  const std::size_t entry_count = gathered.size();

  // Each entry's invocation levels, and the spread between invocations of the whole comparison,
  // for the entries that cannot show their own.
  std::vector<std::array<LogLevels, kFigureCount>> levels(entry_count);
  std::array<std::optional<double>, kFigureCount> comparison_variance;
  for (std::size_t k = 0; k < kFigureCount; ++k) {
    PooledVariance pooled;
    for (std::size_t e = 0; e < entry_count; ++e) {
      levels[e][k] = logLevelsOf(gathered[e].invocation_medians_ms[k]);
      pooled.add(levels[e][k]);
    }
    comparison_variance[k] = pooled.variance();
  }

  // All copies at once, by invocations whatever the unit: each export holds one figure of them.
  std::vector<std::optional<CopiesComparison>> copies =
      compareCopies(gathered, settings.alpha, used.detectable);

  // The baseline's runs are kept while the other entries are compared by runs with them.
  std::array<Summary, kFigureCount> baseline_summaries;
  std::array<std::vector<double>, kFigureCount> baseline_runs;
  for (std::size_t k = 0; k < kFigureCount; ++k) {
    std::vector<double> runs = runsOf(exports, gathered.front().exports, k);
    if (settings.unit == CompareUnit::Runs) baseline_runs[k] = runs;
    baseline_summaries[k] = summarise(std::move(runs));
  }

  std::vector<std::string> entry_of_export(exports.size());
  for (const Gathered& one : gathered) {
    for (const std::size_t place : one.exports) entry_of_export[place] = one.entry.label;
  }

  // Before the entries are moved out of what was gathered.
  std::vector<ComparisonWarning> mixed_entries;
  warnOfMixedEntries(gathered, mixed_entries);

  comparison.entries.reserve(entry_count);
  for (std::size_t e = 0; e < entry_count; ++e) {
    ComparisonEntry entry = std::move(gathered[e].entry);
    entry.baseline = e == 0;
    entry.copies = std::move(copies[e]);
    for (std::size_t k = 0; k < kFigureCount; ++k) {
      FigureComparison& figure = entry.figures[k];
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
          const InvocationTest itself = welchOnLogs(levels[e][k], levels[e][k]);
          figure.speed_ratio_low = itself.speed_ratio_low;
          figure.speed_ratio_high = itself.speed_ratio_high;
        }
        continue;
      }
      std::vector<double> runs = runsOf(exports, gathered[e].exports, k);
      figure.samples = runs.size();
      if (settings.unit == CompareUnit::Runs) {
        figure.summary = summarise(runs);
        compareRuns(figure, runs, baseline_runs[k], baseline_summaries[k], settings.alpha,
                    used.u_nulls);
      } else {
        figure.summary = summarise(std::move(runs));
        compareInvocations(figure, levels[e][k], levels[0][k], comparison_variance[k],
                           settings.alpha, used.detectable);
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
