#include "compare/gathered_entries.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <numeric>
#include <utility>

#include "report/statistics.h"

namespace nopeustesti {

namespace {

std::string fileNameOf(const std::string& path) {
  return std::filesystem::path(path).filename().string();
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

std::size_t machineHash(const MeasurementExport& exported) {
  const std::hash<std::string> hash;
  std::size_t value = exported.description ? hash(*exported.description) : 0x9e3779b9u;
  for (const std::string* text : {&exported.host, &exported.version, &exported.build_type}) {
    value = value * 1000003u ^ hash(*text);
  }
  return value;
}

bool sameMachine(const GatheredEntry& entry, const MeasurementExport& exported) {
  return entry.description == exported.description && entry.host == exported.host &&
         entry.version == exported.version && entry.build_type == exported.build_type;
}

template <typename Value>
void addOnce(std::vector<Value>& values, const std::optional<Value>& value) {
  if (value && std::find(values.begin(), values.end(), *value) == values.end()) {
    values.push_back(*value);
  }
}

// One export's copies, as one invocation of them, into what the entry gathers of its copies.
void gatherCopies(const MeasurementExport& exported, std::size_t place, GatheredEntry& into) {
  const MeasurementExport::Copies& copies = *exported.copies;
  if (!into.copies) {
    into.copies = std::make_unique<GatheredCopies>();
    into.copies->first_jobs = copies.jobs;
    into.copies->first_timed_from_release = copies.timed_from_release;
  }
  GatheredCopies& gathered = *into.copies;
  gathered.mixed_jobs |= copies.jobs != gathered.first_jobs;
  gathered.mixed_timing |= copies.timed_from_release != gathered.first_timed_from_release;
  gathered.scalings.push_back(copies.scaling[kPhaseCount]);
  TimedInvocation& one = gathered.timed.emplace_back();
  one.export_place = place;
  const std::optional<std::string>& stamp = exported.invocation_timestamps.empty()
                                                ? exported.timestamp
                                                : exported.invocation_timestamps.front();
  if (stamp) one.seconds = secondsOf(*stamp);
  for (std::size_t k = 0; k < kFigureCount; ++k) {
    gathered.medians_ms[k].push_back(copies.median_ms[k]);
    one.log_ms[k] = std::log(copiesWorkMs(exported, k));
  }
}

}  // namespace

double copiesWorkMs(const MeasurementExport& exported, std::size_t k) {
  const MeasurementExport::Copies& copies = *exported.copies;
  // Timed from the release, the time until the last copy ended is jobs x the single median
  // / the scaling; timed the old way, the scaling was of the copies' median.
  return copies.timed_from_release ? median(exported.samples_ms[k]) / copies.scaling[k]
                                   : copies.median_ms[k] / copies.jobs;
}

std::size_t EntryGathering::placeFor(MeasurementExport& exported) {
  const std::size_t hash = machineHash(exported);
  if (pool_) {
    const auto [first, last] = places_by_machine_.equal_range(hash);
    for (auto found = first; found != last; ++found) {
      if (sameMachine(gathered_[found->second], exported)) return found->second;
    }
  }
  const std::size_t place = gathered_.size();
  if (pool_) places_by_machine_.emplace(hash, place);
  GatheredEntry& entry = gathered_.emplace_back();
  entry.host = std::move(exported.host);
  entry.description = std::move(exported.description);
  entry.version = exported.version;
  entry.build_type = exported.build_type;
  entry.processor = std::move(exported.processor);
  entry.processors = exported.processors;
  return place;
}

void EntryGathering::add(MeasurementExport&& exported) {
  const std::size_t file = files_++;
  versions_.insert(exported.version);
  build_types_.insert(exported.build_type);
  if (const std::optional<std::string> day = dayOf(exported.timestamp)) {
    if (!first_day_ || *day < *first_day_) first_day_ = day;
    if (!last_day_ || *day > *last_day_) last_day_ = day;
  }
  const std::size_t place = placeFor(exported);
  const bool first_of_entry = gathered_[place].exports == 0;
  GatheredEntry& into = gathered_[place];
  if (!first_of_entry) {
    into.mixed_processors |=
        exported.processor != into.processor || exported.processors != into.processors;
  }
  addOnce(into.kernels, exported.kernel);
  addOnce(into.allowed_processors, exported.allowed_processors);
  if (exported.copies) gatherCopies(exported, file, into);
  const std::size_t invocations = into.timed.size();
  if (appendTimedInvocations(exported, file, into.timed)) {
    into.untimed_files.push_back(into.files.size());
  }
  into.invocations += into.timed.size() - invocations;
  if (!exported.own_warnings.empty()) {
    file_warnings_.push_back({place, exported.path, std::move(exported.own_warnings)});
  }
  into.files.push_back(std::move(exported.path));
  // An entry of one export is summarised now, while its samples are at hand; a second export
  // makes its runs those of both, summarised when compared.
  into.summarised = first_of_entry;
  for (std::size_t k = 0; k < kFigureCount; ++k) {
    std::vector<double>& samples = exported.samples_ms[k];
    std::vector<double>& runs = into.runs_ms[k];
    if (first_of_entry) {
      into.summaries[k] = medianSummaryInPlace(samples);
      runs = std::move(samples);
      // The reader's room for a list grows as it reads, and a fleet holds many of them.
      if (runs.capacity() > runs.size()) runs.shrink_to_fit();
    } else {
      runs.insert(runs.end(), samples.begin(), samples.end());
    }
  }
  ++into.exports;
}

// Labels that two entries share get their first file's name, so that every row can be told
// from the others: two versions of one machine, or one machine's files kept apart. A label
// stays the file's text: each output shows it as it can (a terminal escaped, JSON as it is).
void labelEntries(std::deque<GatheredEntry>& entries) {
  for (GatheredEntry& entry : entries) {
    if (entry.description && !entry.description->empty()) {
      entry.label = *entry.description;
    } else if (!entry.host.empty()) {
      entry.label = entry.host;
    } else {
      entry.label = fileNameOf(entry.files.front());
    }
  }
  // The entries in the order of their labels, so that those that share one are side by side.
  std::vector<std::uint32_t> order(entries.size());
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return entries[a].label < entries[b].label;
  });
  std::vector<bool> shared(entries.size());
  for (std::size_t i = 1; i < order.size(); ++i) {
    if (entries[order[i]].label == entries[order[i - 1]].label) {
      shared[order[i]] = shared[order[i - 1]] = true;
    }
  }
  for (std::size_t e = 0; e < entries.size(); ++e) {
    if (!shared[e]) continue;
    GatheredEntry& entry = entries[e];
    const std::string name = fileNameOf(entry.files.front());
    if (entry.label != name) entry.label += " (" + name + ")";
  }
}

}  // namespace nopeustesti
