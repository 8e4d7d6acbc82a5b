#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "compare/comparison.h"
#include "compare/export_reader.h"
#include "compare/sittings.h"

namespace nopeustesti {

// How a comparison gathers its exports into entries, one a file or one a machine when pooled:
// each export folded into its entry as it is read, so that what is held is what the statistics
// need (the runs, the invocations in time) and not the exports themselves.

// What an entry's exports with copies give: one of each an export.
struct GatheredCopies {
  std::vector<TimedInvocation> timed;  // each export's copies' work, as an invocation in time
  std::array<std::vector<double>, kFigureCount> medians_ms;
  std::vector<double> scalings;  // the whole run's
  int first_jobs = 0;
  bool first_timed_from_release = false;
  bool mixed_jobs = false;
  bool mixed_timing = false;
};

// What an entry's exports hold for its statistics, beside the entry itself (its files and
// identity), which stays apart so that the comparison takes the entries whole.
struct GatheredEntry {
  std::size_t exports = 0;
  // Each figure's runs of all its exports together, in the order read; released once compared.
  std::array<std::vector<double>, kFigureCount> runs_ms;
  // Whether entry.figures' summaries are already those of runs_ms: an entry of one export
  // summarised as it was folded in, whose runs need not be summarised again.
  bool summarised = false;
  std::vector<TimedInvocation> timed;  // its invocations, each export's next to each other
  // Places in entry.files of the exports that leave some invocation without a time stamp.
  std::vector<std::size_t> untimed_files;
  bool mixed_processors = false;  // against its first export's
  // The kernels and the processors it could use, each different value once in the order met.
  std::vector<std::string> kernels;
  std::vector<int> allowed_processors;
  std::unique_ptr<GatheredCopies> copies;  // where some export has copies
};

// A file's own warnings, kept from its export with the entry that it went into.
struct FileWarnings {
  std::size_t entry = 0;
  std::string path;
  std::vector<std::string> texts;
};

// The exports of a comparison folded one by one into their entries.
class EntryGathering {
 public:
  explicit EntryGathering(bool pool) : pool_(pool) {}
  // Room for the entries of so many files, at most one each, made at once: a vector grown entry
  // by entry would copy them all on the way and hold twice their room while it does. What
  // pooling leaves unused is never touched.
  void reserve(std::size_t files);
  // Folds the export into its entry; its samples are moved out.
  void add(MeasurementExport&& exported);

  std::size_t files() const { return files_; }
  // The entries in the order of their first files, unlabelled, and beside each what it holds.
  std::vector<ComparisonEntry>& entries() { return entries_; }
  const std::vector<ComparisonEntry>& entries() const { return entries_; }
  std::vector<GatheredEntry>& gathered() { return gathered_; }
  const std::vector<GatheredEntry>& gathered() const { return gathered_; }
  // The different versions and build types of the files, in their byte order.
  const std::set<std::string>& versions() const { return versions_; }
  const std::set<std::string>& buildTypes() const { return build_types_; }
  const std::vector<FileWarnings>& fileWarnings() const { return file_warnings_; }
  // The first and the last day of the files' time stamps (YYYY-MM-DD), where they give one.
  const std::optional<std::string>& firstDay() const { return first_day_; }
  const std::optional<std::string>& lastDay() const { return last_day_; }

 private:
  // The place of the export's entry, a new one (given its identity) where it has none yet.
  std::size_t placeFor(MeasurementExport& exported);

  bool pool_;
  std::size_t files_ = 0;
  std::vector<ComparisonEntry> entries_;
  std::vector<GatheredEntry> gathered_;
  // The entries by a hash of their machine (description, host, version and build type): the
  // machine's texts are kept once, in the entry itself.
  std::unordered_multimap<std::size_t, std::size_t> places_by_machine_;
  std::set<std::string> versions_;
  std::set<std::string> build_types_;
  std::vector<FileWarnings> file_warnings_;
  std::optional<std::string> first_day_;
  std::optional<std::string> last_day_;
};

// The time a single run's worth of figure k's work took at once, of an export with copies: the
// time until the last copy ended ÷ jobs, which is the single copy's median ÷ the scaling. An
// older export timed each copy from its own start and had its scaling from the copies'
// median, so for it the time is that median ÷ jobs.
double copiesWorkMs(const MeasurementExport& exported, std::size_t k);

// Labels that two entries share get their first file's name, so that every row can be told
// from the others: two versions of one machine, or one machine's files kept apart. A label
// stays the file's text: each output shows it as it can (a terminal escaped, JSON as it is).
void labelEntries(std::vector<ComparisonEntry>& entries);

}  // namespace nopeustesti
