#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "compare/comparison.h"
#include "report/export_reader.h"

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
  int first_count = 0;
  bool first_timed_from_release = false;
  bool mixed_counts = false;
  bool mixed_timing = false;
};

// Texts that many entries share (versions, build types, kernels), each kept once and named by
// its place among them.
class SharedTexts {
 public:
  std::uint32_t placeOf(const std::string& text);  // adds it where it is new
  const std::string& operator[](std::uint32_t place) const { return texts_[place]; }
  const std::vector<std::string>& all() const { return texts_; }

 private:
  std::vector<std::string> texts_;
  std::unordered_map<std::string, std::uint32_t> places_;
};

// The kernels and the processors that an entry's exports could use, beyond the first export's,
// where they differ: each different value once in the order met.
struct SystemsMet {
  std::vector<std::uint32_t> kernels;  // places in the gathering's kernels
  std::vector<int> allowed_processors;
};

inline constexpr std::uint32_t kNoText = 0xffffffffu;

// An entry being gathered: its files and identity, as the comparison's entry takes them, and
// what its exports hold for its statistics, let go once it is compared.
struct GatheredEntry {
  std::vector<std::string> files;  // in the order given
  std::string label;
  std::string host;
  std::optional<std::string> description;
  std::uint32_t version = 0;             // places in the gathering's versions
  std::uint32_t build_type = 0;          // and build types
  std::optional<std::string> processor;  // its first file's
  std::optional<int> processors;
  std::size_t invocations = 0;
  std::size_t exports = 0;
  // Every run of its exports, each export's five figures in turn: how many each figure has of
  // the first export, and of each one after it.
  std::vector<double> runs_ms;
  std::array<std::uint32_t, kFigureCount> first_counts{};
  std::vector<std::array<std::uint32_t, kFigureCount>> more_counts;
  // Each figure's summary of its runs, where known: an entry of one export is summarised as it
  // is folded in, and its runs need not be summarised again.
  std::array<MedianInterval, kFigureCount> summaries;
  bool summarised = false;
  bool mixed_processors = false;  // against its first export's
  // The first export's kernel (kNoText where it names none) and the processors it could use;
  // the others' where they differ.
  std::uint32_t first_kernel = kNoText;
  std::optional<int> first_allowed_processors;
  std::unique_ptr<SystemsMet> more_systems;
  std::vector<TimedInvocation> timed;  // its invocations, each export's next to each other
  // Places in files of the exports that leave some invocation without a time stamp.
  std::vector<std::size_t> untimed_files;
  std::unique_ptr<GatheredCopies> copies;  // where some export has copies
  Boxed<CopiesComparison> copies_compared;

  // The kernels its exports ran under, as places in the gathering's kernels, each once in the
  // order met.
  std::vector<std::uint32_t> kernelsMet() const;
  // Figure k's runs, as many as it has.
  std::size_t runCount(std::size_t k) const;
  // Figure k's runs of all its exports together: in place for an entry of one export, else
  // gathered into scratch.
  std::span<double> runsOf(std::size_t k, std::vector<double>& scratch);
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
  // Folds the export into its entry; its samples are moved out.
  void add(MeasurementExport&& exported);

  std::size_t files() const { return files_; }
  // The entries in the order of their first files, unlabelled: in a deque, so that each can be
  // let go from the front once compared, and none is moved as more are added.
  std::deque<GatheredEntry>& gathered() { return gathered_; }
  const std::deque<GatheredEntry>& gathered() const { return gathered_; }
  const SharedTexts& versions() const { return versions_; }
  const SharedTexts& buildTypes() const { return build_types_; }
  const SharedTexts& kernels() const { return kernels_; }
  const std::vector<FileWarnings>& fileWarnings() const { return file_warnings_; }
  // The first and the last day of the files' time stamps (YYYY-MM-DD), where they give one.
  const std::optional<std::string>& firstDay() const { return first_day_; }
  const std::optional<std::string>& lastDay() const { return last_day_; }

 private:
  // The place of the export's entry, a new one (given its identity) where it has none yet.
  std::size_t placeFor(MeasurementExport& exported, std::uint32_t version,
                       std::uint32_t build_type);
  std::size_t hashOf(const GatheredEntry& entry) const;
  void growPlaces();
  void noteSystems(const MeasurementExport& exported, bool first, GatheredEntry& into);

  bool pool_;
  std::size_t files_ = 0;
  std::deque<GatheredEntry> gathered_;
  // The entries by the hash of their machine (description, host, version and build type), one
  // more than their places, 0 where none is: the machine's texts are kept once, in the entry.
  std::vector<std::uint32_t> places_by_machine_;
  SharedTexts versions_;
  SharedTexts build_types_;
  SharedTexts kernels_;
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
void labelEntries(std::deque<GatheredEntry>& entries);

}  // namespace nopeustesti
