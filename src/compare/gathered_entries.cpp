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

std::size_t machineHash(const std::optional<std::string>& description, const std::string& host,
                        std::uint32_t version, std::uint32_t build_type) {
  const std::hash<std::string> hash;
  std::size_t value = description ? hash(*description) : 0x9e3779b9u;
  value = value * 1000003u ^ hash(host);
  return (value * 1000003u ^ version) * 1000003u ^ build_type;
}

// One export's copies, as one invocation of them, into what the entry gathers of its copies.
void gatherCopies(const MeasurementExport& exported, std::size_t place, GatheredEntry& into) {
  const MeasurementExport::Copies& copies = *exported.copies;
  if (!into.copies) {
    into.copies = std::make_unique<GatheredCopies>();
    into.copies->first_count = copies.count;
    into.copies->first_timed_from_release = copies.timed_from_release;
  }
  GatheredCopies& gathered = *into.copies;
  gathered.mixed_counts |= copies.count != gathered.first_count;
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
                                   : copies.median_ms[k] / copies.count;
}

std::vector<std::uint32_t> GatheredEntry::kernelsMet() const {
  std::vector<std::uint32_t> kernels;
  if (first_kernel != kNoText) kernels.push_back(first_kernel);
  if (more_systems) {
    kernels.insert(kernels.end(), more_systems->kernels.begin(), more_systems->kernels.end());
  }
  return kernels;
}

std::size_t GatheredEntry::runCount(std::size_t k) const {
  std::size_t count = first_counts[k];
  for (const auto& counts : more_counts) count += counts[k];
  return count;
}

std::span<double> GatheredEntry::runsOf(std::size_t k, std::vector<double>& scratch) {
  // Each export's figures follow the one before's: figure k of an export after those before it.
  const auto offsetOf = [k](const std::array<std::uint32_t, kFigureCount>& counts) {
    std::size_t offset = 0;
    for (std::size_t j = 0; j < k; ++j) offset += counts[j];
    return offset;
  };
  if (more_counts.empty()) return {runs_ms.data() + offsetOf(first_counts), first_counts[k]};
  scratch.clear();
  scratch.reserve(runCount(k));
  std::size_t start = 0;
  const auto take = [&](const std::array<std::uint32_t, kFigureCount>& counts) {
    const double* first = runs_ms.data() + start + offsetOf(counts);
    scratch.insert(scratch.end(), first, first + counts[k]);
    for (const std::uint32_t count : counts) start += count;
  };
  take(first_counts);
  for (const auto& counts : more_counts) take(counts);
  return scratch;
}

std::uint32_t SharedTexts::placeOf(const std::string& text) {
  const auto [found, added] = places_.try_emplace(text, static_cast<std::uint32_t>(texts_.size()));
  if (added) texts_.push_back(text);
  return found->second;
}

std::size_t EntryGathering::hashOf(const GatheredEntry& entry) const {
  return machineHash(entry.description, entry.host, entry.version, entry.build_type);
}

// Twice the room, every entry placed again: at most half the slots are taken.
void EntryGathering::growPlaces() {
  std::vector<std::uint32_t> grown(std::max<std::size_t>(64, places_by_machine_.size() * 2));
  const std::size_t mask = grown.size() - 1;
  for (const std::uint32_t slot : places_by_machine_) {
    if (slot == 0) continue;
    std::size_t at = hashOf(gathered_[slot - 1]) & mask;
    while (grown[at] != 0) at = (at + 1) & mask;
    grown[at] = slot;
  }
  places_by_machine_ = std::move(grown);
}

std::size_t EntryGathering::placeFor(MeasurementExport& exported, std::uint32_t version,
                                     std::uint32_t build_type) {
  const std::size_t place = gathered_.size();
  if (pool_) {
    if (2 * (place + 1) > places_by_machine_.size()) growPlaces();
    const std::size_t mask = places_by_machine_.size() - 1;
    std::size_t at = machineHash(exported.description, exported.host, version, build_type) & mask;
    for (; places_by_machine_[at] != 0; at = (at + 1) & mask) {
      const GatheredEntry& entry = gathered_[places_by_machine_[at] - 1];
      if (entry.version == version && entry.build_type == build_type &&
          entry.host == exported.host && entry.description == exported.description) {
        return places_by_machine_[at] - 1;
      }
    }
    places_by_machine_[at] = static_cast<std::uint32_t>(place + 1);
  }
  GatheredEntry& entry = gathered_.emplace_back();
  entry.host = std::move(exported.host);
  entry.description = std::move(exported.description);
  entry.version = version;
  entry.build_type = build_type;
  entry.processor = std::move(exported.processor);
  entry.processors = exported.processors;
  return place;
}

namespace {

// A value of an export after the entry's first: the first said is the first met, and one that
// differs from it is noted once.
template <typename Value>
void noteAfterFirst(std::optional<Value>& first, const std::optional<Value>& value,
                    std::vector<Value>& others) {
  if (!value) return;
  if (!first) {
    first = value;
  } else if (*value != *first && std::find(others.begin(), others.end(), *value) == others.end()) {
    others.push_back(*value);
  }
}

}  // namespace

void EntryGathering::noteSystems(const MeasurementExport& exported, bool first,
                                 GatheredEntry& into) {
  std::optional<std::uint32_t> kernel;
  if (exported.kernel) kernel = kernels_.placeOf(*exported.kernel);
  if (first) {
    into.first_kernel = kernel.value_or(kNoText);
    into.first_allowed_processors = exported.allowed_processors;
    return;
  }
  std::optional<std::uint32_t> first_kernel;
  if (into.first_kernel != kNoText) first_kernel = into.first_kernel;
  SystemsMet met;
  if (into.more_systems) met = std::move(*into.more_systems);
  noteAfterFirst(first_kernel, kernel, met.kernels);
  noteAfterFirst(into.first_allowed_processors, exported.allowed_processors,
                 met.allowed_processors);
  into.first_kernel = first_kernel.value_or(kNoText);
  if (!met.kernels.empty() || !met.allowed_processors.empty()) {
    into.more_systems = std::make_unique<SystemsMet>(std::move(met));
  }
}

void EntryGathering::add(MeasurementExport&& exported) {
  const std::size_t file = files_++;
  const std::uint32_t version = versions_.placeOf(exported.version);
  const std::uint32_t build_type = build_types_.placeOf(exported.build_type);
  if (const std::optional<std::string> day = dayOf(exported.timestamp)) {
    if (!first_day_ || *day < *first_day_) first_day_ = day;
    if (!last_day_ || *day > *last_day_) last_day_ = day;
  }
  const std::size_t place = placeFor(exported, version, build_type);
  GatheredEntry& into = gathered_[place];
  const bool first_of_entry = into.exports == 0;
  if (!first_of_entry) {
    into.mixed_processors |=
        exported.processor != into.processor || exported.processors != into.processors;
  }
  noteSystems(exported, first_of_entry, into);
  if (exported.copies) gatherCopies(exported, file, into);
  // An entry of one export is summarised now, while its samples are at hand, and an export of
  // one invocation read without its medians has them from the summary; a second export makes
  // the runs those of both, summarised when compared.
  into.summarised = first_of_entry;
  if (first_of_entry) {
    for (std::size_t k = 0; k < kFigureCount; ++k) {
      into.summaries[k] = medianSummaryInPlace(exported.samples_ms[k]);
    }
    if (exported.invocation_medians_ms.empty()) {
      std::array<double, kFigureCount>& medians = exported.invocation_medians_ms.emplace_back();
      for (std::size_t k = 0; k < kFigureCount; ++k) medians[k] = into.summaries[k].median;
      exported.invocation_timestamps.assign(1, exported.timestamp);
    }
  }
  const std::size_t invocations = into.timed.size();
  if (appendTimedInvocations(exported, file, into.timed)) {
    into.untimed_files.push_back(into.files.size());
  }
  into.invocations += into.timed.size() - invocations;
  if (!exported.own_warnings.empty()) {
    file_warnings_.push_back({place, exported.path, std::move(exported.own_warnings)});
  }
  into.files.push_back(std::move(exported.path));
  std::array<std::uint32_t, kFigureCount> counts{};
  std::size_t count = 0;
  for (std::size_t k = 0; k < kFigureCount; ++k) {
    counts[k] = static_cast<std::uint32_t>(exported.samples_ms[k].size());
    count += counts[k];
  }
  // Room for exactly these runs the first time, as a fleet holds many entries of one export.
  if (first_of_entry) {
    into.runs_ms.reserve(count);
  } else if (into.runs_ms.capacity() < into.runs_ms.size() + count) {
    into.runs_ms.reserve(std::max(into.runs_ms.size() + count, 2 * into.runs_ms.size()));
  }
  for (std::size_t k = 0; k < kFigureCount; ++k) {
    std::vector<double>& samples = exported.samples_ms[k];
    into.runs_ms.insert(into.runs_ms.end(), samples.begin(), samples.end());
    samples = {};
  }
  if (first_of_entry) {
    into.first_counts = counts;
  } else {
    into.more_counts.push_back(counts);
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
