#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "compare/comparison.h"
#include "report/export_reader.h"

namespace nopeustesti {

// How a comparison gathers its exports into entries: one a file, or one a machine when pooled.

// An entry being gathered: which exports it is made of, and its invocations' medians.
struct GatheredEntry {
  ComparisonEntry entry;
  std::vector<std::size_t> exports;  // places in the exports given
  std::array<std::vector<double>, kFigureCount> invocation_medians_ms;
  // Of its exports with copies, one each: the copies' medians, the whole run's scaling, the
  // copies, and whether they were timed from their common release.
  std::array<std::vector<double>, kFigureCount> copies_medians_ms;
  std::vector<double> copies_scalings;
  std::vector<int> jobs;
  std::vector<bool> copies_timed_from_release;
  std::vector<std::pair<std::optional<std::string>, std::optional<int>>> processors;
  // Of each of its exports, where it says: the kernel, and the processors it could use.
  std::vector<std::optional<std::string>> kernels;
  std::vector<std::optional<int>> allowed_processors;
};

// The time a single run's worth of figure k's work took at once, of an export with copies: the
// time until the last copy ended ÷ jobs, which is the single copy's median ÷ the scaling. An
// older export timed each copy from its own start and had its scaling from the copies'
// median, so for it the time is that median ÷ jobs.
double copiesWorkMs(const MeasurementExport& exported, std::size_t k);

// Each export's place among the entries, and how many entries there are.
std::vector<std::size_t> placesOf(const std::vector<MeasurementExport>& exports, bool pool,
                                  std::size_t& entries);

// The entries of the exports given, in the order of their first files: each with its files, its
// invocations' medians and, where its exports have them, its copies' figures. Unlabelled.
std::vector<GatheredEntry> gatherEntries(const std::vector<MeasurementExport>& exports, bool pool);

// One figure's runs of all an entry's exports together.
std::vector<double> runsOf(const std::vector<MeasurementExport>& exports,
                           const std::vector<std::size_t>& places, std::size_t k);

// Labels that two entries share get their first file's name, so that every row can be told
// from the others: two versions of one machine, or one machine's files kept apart. A label
// stays the file's text: each output shows it as it can (a terminal escaped, JSON as it is).
void labelEntries(std::vector<GatheredEntry>& gathered);

}  // namespace nopeustesti
