#include "compare/comparison.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <tuple>

#include "compare/comparison_statistics.h"
#include "console/messages.h"

namespace nopeustesti {

namespace {

// An entry being gathered: its exports' samples together.
struct Gathered {
  ComparisonEntry entry;
  std::array<std::vector<double>, kFigureCount> samples_ms;
};

using MachineKey = std::tuple<std::optional<std::string>, std::string, std::string, std::string>;

MachineKey machineOf(const MeasurementExport& exported) {
  return {exported.description, exported.host, exported.version, exported.build_type};
}

std::string fileNameOf(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

std::vector<Gathered> gather(const std::vector<MeasurementExport>& exports, bool pool) {
  std::vector<Gathered> gathered;
  std::map<MachineKey, std::size_t> place_of;
  for (const MeasurementExport& exported : exports) {
    std::size_t place = gathered.size();
    if (pool) {
      const auto [found, added] = place_of.try_emplace(machineOf(exported), place);
      place = found->second;
    }
    if (place == gathered.size()) {
      Gathered& fresh = gathered.emplace_back();
      fresh.entry.host = exported.host;
      fresh.entry.description = exported.description;
      fresh.entry.version = exported.version;
      fresh.entry.build_type = exported.build_type;
    }
    Gathered& into = gathered[place];
    into.entry.files.push_back(exported.path);
    for (int k = 0; k < kFigureCount; ++k) {
      const std::vector<double>& samples = exported.samples_ms[static_cast<std::size_t>(k)];
      std::vector<double>& all = into.samples_ms[static_cast<std::size_t>(k)];
      all.insert(all.end(), samples.begin(), samples.end());
    }
  }
  return gathered;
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

FigureComparison figureAgainst(const std::vector<double>& samples,
                               const std::vector<double>& baseline_samples, const Summary& baseline,
                               bool is_baseline, double alpha) {
  FigureComparison figure;
  figure.summary = is_baseline ? baseline : summarise(samples);
  figure.samples = samples.size();
  figure.speed_ratio = is_baseline ? 1 : baseline.median / figure.summary.median;
  if (baseline.ci_low && baseline.ci_high && figure.summary.ci_low && figure.summary.ci_high) {
    figure.speed_ratio_low = *baseline.ci_low / *figure.summary.ci_high;
    figure.speed_ratio_high = *baseline.ci_high / *figure.summary.ci_low;
  }
  if (!is_baseline) {
    figure.p_value = mannWhitneyU(samples, baseline_samples).p_value;
    figure.significant = *figure.p_value < alpha;
  }
  return figure;
}

// "A, B, C", or the first ten and how many more.
std::string listed(const std::vector<std::string>& items) {
  constexpr std::size_t kListed = 10;
  std::string text;
  for (std::size_t i = 0; i < std::min(items.size(), kListed); ++i) {
    text += (i == 0 ? "" : ", ") + items[i];
  }
  if (items.size() > kListed) {
    const unsigned long more = items.size() - kListed;
    text = formatted(trPlural("%s and %lu more", "%s and %lu more", more), text.c_str(), more);
  }
  return text;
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
                   listed({versions.begin(), versions.end()}).c_str())});
  }
  if (build_types.size() > 1) {
    warnings.push_back(
        {kWarnMixedBuildTypes,
         formatted(tr("the files come from different build types (%s): a build that is not "
                      "optimised is slower than its machine"),
                   listed({build_types.begin(), build_types.end()}).c_str())});
  }
  for (const MeasurementExport& exported : exports) {
    if (exported.own_warnings.empty()) continue;
    warnings.push_back(
        {kWarnFileWarnings, formatted(tr("%s warns of its own figures: %s"), exported.path.c_str(),
                                      listed(exported.own_warnings).c_str())});
  }
}

// The entries whose samples are too few for the exact test to reach below alpha against the
// baseline's, in any figure.
void warnOfTooFewSamples(const std::vector<ComparisonEntry>& entries, double alpha,
                         std::vector<ComparisonWarning>& warnings) {
  const ComparisonEntry& baseline = entries.front();
  std::vector<std::string> too_few;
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
    }
  }
  if (too_few.empty()) return;
  warnings.push_back(
      {kWarnTooFewSamples,
       formatted(tr("too few samples for a significant result at alpha %g: %s; make more runs "
                    "(--runs) or more invocations"),
                 alpha, listed(too_few).c_str())});
}

void warnOfSingleInvocations(const std::vector<ComparisonEntry>& entries,
                             std::vector<ComparisonWarning>& warnings) {
  std::vector<std::string> single;
  for (const ComparisonEntry& entry : entries) {
    if (entry.invocations() == 1) single.push_back(entry.label);
  }
  if (single.empty()) return;
  const unsigned long count = single.size();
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
                 listed(single).c_str())});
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
  Comparison comparison;
  comparison.alpha = settings.alpha;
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

  std::vector<Gathered> gathered = gather(exports, settings.pool);
  label(gathered);
  const Gathered& baseline = gathered.front();
  std::array<Summary, kFigureCount> baseline_summaries;
  for (int k = 0; k < kFigureCount; ++k) {
    baseline_summaries[static_cast<std::size_t>(k)] =
        summarise(baseline.samples_ms[static_cast<std::size_t>(k)]);
  }
  for (std::size_t e = 0; e < gathered.size(); ++e) {
    ComparisonEntry entry = gathered[e].entry;
    entry.baseline = e == 0;
    for (std::size_t k = 0; k < kFigureCount; ++k) {
      entry.figures[k] = figureAgainst(gathered[e].samples_ms[k], baseline.samples_ms[k],
                                       baseline_summaries[k], entry.baseline, settings.alpha);
    }
    std::array<double, kPhaseCount> phase_ratios{};
    for (std::size_t k = 0; k < kPhaseCount; ++k) phase_ratios[k] = entry.figures[k].speed_ratio;
    entry.geomean_speed_ratio = geometricMean(phase_ratios);
    comparison.entries.push_back(std::move(entry));
  }

  warnOfMixedFiles(exports, comparison.warnings);
  warnOfTooFewSamples(comparison.entries, settings.alpha, comparison.warnings);
  warnOfSingleInvocations(comparison.entries, comparison.warnings);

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

std::string ratioText(double ratio) {
  return formatted(ratio < 0.1 ? "%.3f" : "%.2f", ratio);
}

}  // namespace nopeustesti
