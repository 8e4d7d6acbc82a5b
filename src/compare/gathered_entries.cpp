#include "compare/gathered_entries.h"

#include <filesystem>
#include <map>
#include <tuple>

#include "report/statistics.h"

namespace nopeustesti {

namespace {

using MachineKey = std::tuple<std::optional<std::string>, std::string, std::string, std::string>;

MachineKey machineOf(const MeasurementExport& exported) {
  return {exported.description, exported.host, exported.version, exported.build_type};
}

std::string fileNameOf(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

}  // namespace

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

double copiesWorkMs(const MeasurementExport& exported, std::size_t k) {
  const MeasurementExport::Copies& copies = *exported.copies;
  // Timed from the release, the time until the last copy ended is jobs x the single median
  // / the scaling; timed the old way, the scaling was of the copies' median.
  return copies.timed_from_release ? median(exported.samples_ms[k]) / copies.scaling[k]
                                   : copies.median_ms[k] / copies.jobs;
}

std::vector<GatheredEntry> gatherEntries(const std::vector<MeasurementExport>& exports, bool pool) {
  std::size_t entries = 0;
  const std::vector<std::size_t> places = placesOf(exports, pool, entries);
  std::vector<GatheredEntry> gathered(entries);
  for (std::size_t i = 0; i < exports.size(); ++i) {
    const MeasurementExport& exported = exports[i];
    GatheredEntry& into = gathered[places[i]];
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
    into.kernels.push_back(exported.kernel);
    into.allowed_processors.push_back(exported.allowed_processors);
    if (const auto& copies = exported.copies) {
      into.jobs.push_back(copies->jobs);
      into.copies_timed_from_release.push_back(copies->timed_from_release);
      into.copies_scalings.push_back(copies->scaling[kPhaseCount]);
      for (std::size_t k = 0; k < kFigureCount; ++k) {
        into.copies_medians_ms[k].push_back(copies->median_ms[k]);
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
void labelEntries(std::vector<GatheredEntry>& gathered) {
  std::map<std::string, int> uses;
  for (GatheredEntry& one : gathered) {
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
  for (GatheredEntry& one : gathered) {
    ComparisonEntry& entry = one.entry;
    const std::string name = fileNameOf(entry.files.front());
    if (uses[entry.label] > 1 && entry.label != name) entry.label += " (" + name + ")";
  }
}

}  // namespace nopeustesti
