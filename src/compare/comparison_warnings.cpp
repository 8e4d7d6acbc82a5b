/*
 * Turns what was found while gathering and comparing exports into warnings for the user. The
 * warning functions share one pattern: they collect the labels or texts a condition applies to,
 * append a record with a code and a translated message to the caller's vector, and append nothing
 * when the condition is not met. Messages are shortened through listed(), while the labels
 * attached to a record are given in full. The functions keep no state between calls, so the order
 * of the warnings is the order of the calls; warnOfMixedEntries is the one that also runs further
 * checks, on kernels, allowed processors and operating systems.
 */
#include "compare/comparison_warnings.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "compare/comparison_statistics.h"
#include "report/whole_text.h"
#include "text/messages.h"

namespace nopeustesti {

namespace {

// How many of the files' own texts (versions, build types, warnings) a warning names.
constexpr std::size_t kTextsNamed = 10;

// Each text once, in the order first met. A fleet's warnings can name every one of its
// entries, so what was met is looked up, not searched for.
class TextsOnce {
 public:
  void add(const std::string& text) {
    // insert() reports true only for a text not met before, so a repeat leaves the order in texts_
    // untouched.
    if (met_.insert(text).second) texts_.push_back(text);
  }
  const std::vector<std::string>& texts() const { return texts_; }

 private:
  // Holds the order, while met_ holds the same texts for lookup; add() is the only place that
  // grows them, which keeps the two in step.
  std::vector<std::string> texts_;
  std::unordered_set<std::string> met_;
};

// Each text once, in the order first met, where only a few are expected.
void addOnce(std::vector<std::string>& items, const std::string& item) {
  // A linear search at each call, so the cost grows with the square of the distinct items; long
  // lists belong in TextsOnce.
  if (std::find(items.begin(), items.end(), item) == items.end()) items.push_back(item);
}

// Entries whose exports ran under different kernels, or could use different numbers of
// processors: what pools into one entry should be one system. Days apart are no warning, as
// measuring on different days is the advice.
void warnOfMixedSystems(const std::deque<GatheredEntry>& gathered, const SharedTexts& kernel_names,
                        std::vector<ComparisonWarning>& warnings) {
  std::vector<std::string> kernel_entries;
  std::vector<std::string> kernels;
  std::vector<std::string> allowed_entries;
  std::vector<std::string> allowed;
  for (std::size_t e = 0; e < gathered.size(); ++e) {
    const GatheredEntry& one = gathered[e];
    // Both checks below depend on this: more_systems is dereferenced for the allowed processors,
    // and an entry without it is not asked for its kernels either.
    if (!one.more_systems) continue;
    // The values met are indexes into kernel_names, and a single one means the entry's exports
    // agree.
    if (const std::vector<std::uint32_t> met = one.kernelsMet(); met.size() > 1) {
      kernel_entries.push_back(one.label);
      for (const std::uint32_t kernel : met) addOnce(kernels, kernel_names[kernel]);
    }
    if (const std::vector<int>& others = one.more_systems->allowed_processors; !others.empty()) {
      allowed_entries.push_back(one.label);
      // The entry's first count is kept apart from the others, so it is added before them. An
      // entry with 8 first and then 4, followed by one with 4 first and then 16, gives "8, 4, 16".
      // The dereference relies on the first count being set whenever there are others.
      addOnce(allowed, std::to_string(*one.first_allowed_processors));
      for (const int count : others) addOnce(allowed, std::to_string(count));
    }
  }
  // The kernels are collected over all the mixed entries together, so the message does not tell
  // which entry ran under which. An entry can also appear in the next warning, as the two lists
  // are filled independently.
  if (!kernel_entries.empty()) {
    warnings.push_back(
        {kWarnMixedKernels,
         formattedWhole(tr("the exports of %s ran under different kernels (%s), which can change "
                           "what the machine does in a run: keep them apart with --no-pool"),
                        listed(kernel_entries, kEntriesNamed), listed(kernels, kTextsNamed)),
         kernel_entries});
  }
  if (!allowed_entries.empty()) {
    warnings.push_back(
        {kWarnMixedAllowedProcessors,
         formattedWhole(tr("the exports of %s could use different numbers of processors (%s): "
                           "keep them apart with --no-pool"),
                        listed(allowed_entries, kEntriesNamed), listed(allowed, kTextsNamed)),
         allowed_entries});
  }
}

}  // namespace

// The files' own warnings in one line: a file alone by its name, as it says them; several by
// each warning once, with the entries whose files carry it.
std::string listed(const std::vector<std::string>& items, std::size_t named) {
  std::string text;
  // The smaller of the two bounds keeps a short list from being read past its end; an empty list
  // gives an empty text.
  for (std::size_t i = 0; i < std::min(items.size(), named); ++i) {
    text += (i == 0 ? "" : ", ") + items[i];
  }
  // Five items with named at 3 give "A, B, C and 2 more"; exactly three give no count. The text
  // built so far goes in as an argument, not as part of the format, so a percent sign in an item
  // is not taken for a conversion.
  if (items.size() > named) {
    const unsigned long more = items.size() - named;
    text = formattedWhole(trPlural("%s and %lu more", "%s and %lu more", more), text, more);
  }
  return text;
}

void warnOfFilesOwnWarnings(const std::vector<FileWarnings>& files,
                            const std::deque<GatheredEntry>& entries_given,
                            std::vector<ComparisonWarning>& warnings) {
  TextsOnce entries;
  // Each text with the entries whose files carry it, in the order the texts were first met.
  std::vector<std::pair<std::string, TextsOnce>> entries_of_text;
  std::unordered_map<std::string, std::size_t> place_of_text;
  for (const FileWarnings& file : files) {
    // file.entry is used as an index without a check, so it must be a place in entries_given.
    const std::string& label = entries_given[file.entry].label;
    entries.add(label);
    for (const std::string& text : file.texts) {
      // The index offered is where a new text is about to be pushed. With file A carrying x and y
      // and file B carrying y, x gets 0 and y gets 1; B's y then finds 1 and adds B's label there.
      // Indexes stay right when the vector grows, where pointers into it would not.
      const auto [place, is_new] = place_of_text.try_emplace(text, entries_of_text.size());
      if (is_new) entries_of_text.push_back({text, {}});
      // Two files of one entry with the same text name that entry once, as TextsOnce drops the
      // repeat.
      entries_of_text[place->second].second.add(label);
    }
  }
  if (files.empty()) return;
  // Decided by files, not entries: two files pooled into one entry take the grouped form below.
  // Here the texts are listed as the file gives them, repeats included.
  if (files.size() == 1) {
    warnings.push_back({kWarnFileWarnings,
                        formattedWhole(tr("%s warns of its own figures: %s"), files.front().path,
                                       listed(files.front().texts, kTextsNamed)),
                        entries.texts()});
    return;
  }
  // "; " between them, as a warning's own text may hold commas.
  std::string told;
  // Each distinct text is told, with no limit on their number; only the entries behind it are cut
  // to kEntriesNamed. The result reads like "x (A); y (A, B)".
  for (const auto& [text, concerned] : entries_of_text) {
    told += (told.empty() ? "" : "; ") +
            formattedWhole("%s (%s)", text, listed(concerned.texts(), kEntriesNamed));
  }
  const unsigned long count = files.size();
  warnings.push_back({kWarnFileWarnings,
                      formattedWhole(trPlural("%lu file warns of its own figures: %s",
                                              "%lu files warn of their own figures: %s", count),
                                     count, told),
                      entries.texts()});
}

void warnOfMixedFiles(const std::set<std::string>& versions,
                      const std::set<std::string>& build_types,
                      std::vector<ComparisonWarning>& warnings) {
  // An empty set or a single version is no mixture. The record names no entries, as only the sets
  // of texts are known here.
  if (versions.size() > 1) {
    warnings.push_back(
        {kWarnMixedVersions,
         formattedWhole(tr("the files come from different versions of nopeustesti (%s): their "
                           "workloads or timing may differ"),
                        listed({versions.begin(), versions.end()}, kTextsNamed))});
  }
  if (build_types.size() > 1) {
    warnings.push_back(
        {kWarnMixedBuildTypes,
         formattedWhole(tr("the files come from different build types (%s): a build that is not "
                           "optimised is slower than its machine"),
                        listed({build_types.begin(), build_types.end()}, kTextsNamed))});
  }
}

// The entries whose samples are too few for the exact test to reach below alpha against the
// baseline's, in any figure.
void warnOfTooFewSamples(const std::deque<ComparisonEntry>& entries, double alpha,
                         std::vector<ComparisonWarning>& warnings) {
  // The first entry is the baseline, so entries must not be empty; the loop starts at 1 to avoid
  // comparing it with itself.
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
      // Keeps the p-value together with the sample counts it came from, as the message shows all
      // three. The comparison is strict, so the first of equal figures stays: 0.02, 0.1, 0.1 keeps
      // the second figure's counts.
      if (smallest > worst) std::tie(worst, n1, n2) = std::tuple(smallest, ours, theirs);
    }
    // Reaching alpha exactly is still too few, as a significant result must lie below it: at alpha
    // 0.05, a smallest p of 0.05 is warned of. One such figure is enough for the entry to be
    // named.
    if (worst >= alpha) {
      too_few.push_back(formattedWhole(tr("%s (%zu samples against %zu: p is at least %.3g)"),
                                       entries[e].label, n1, n2, worst));
      // too_few holds the phrases for the message, concerned the bare labels for the record.
      concerned.push_back(entries[e].label);
    }
  }
  if (too_few.empty()) return;
  warnings.push_back(
      {kWarnTooFewSamples,
       formattedWhole(tr("too few samples for a significant result at alpha %g: %s; make more runs "
                         "(--runs) or more invocations"),
                      alpha, listed(too_few, kEntriesNamed)),
       concerned});
}

void warnOfSingleInvocations(const std::deque<ComparisonEntry>& entries, CompareUnit unit,
                             std::vector<ComparisonWarning>& warnings) {
  std::vector<std::string> single;
  for (const ComparisonEntry& entry : entries) {
    // The baseline is checked like the rest, as its figures enter every comparison.
    if (entry.invocations == 1) single.push_back(entry.label);
  }
  if (single.empty()) return;
  const unsigned long count = single.size();
  // The unit changes only the wording, not the code or the entries: with invocations as the unit
  // there is no verdict at all, otherwise there is an interval that leaves out the drift.
  if (unit == CompareUnit::Invocations) {
    warnings.push_back(
        {kWarnSingleInvocation,
         formattedWhole(
             trPlural("%s comes from a single invocation, and one invocation cannot tell "
                      "the machine from the moment: its figures have no verdict (?); "
                      "measure each machine in several invocations spread over the time "
                      "the comparison should hold for",
                      "%s come from a single invocation each, and one invocation cannot "
                      "tell the machine from the moment: their figures have no verdict "
                      "(?); measure each machine in several invocations spread over the "
                      "time the comparison should hold for",
                      count),
             listed(single, kEntriesNamed)),
         single});
    return;
  }
  warnings.push_back(
      {kWarnSingleInvocation,
       formattedWhole(trPlural("%s comes from a single invocation: its interval cannot include the "
                               "drift between invocations, which on a shared or loaded machine is "
                               "far larger than the spread within one; measure each machine in "
                               "several invocations at different times",
                               "%s come from a single invocation each: their intervals cannot "
                               "include the drift between invocations, which on a shared or loaded "
                               "machine is far larger than the spread within one; measure each "
                               "machine in several invocations at different times",
                               count),
                      listed(single, kEntriesNamed)),
       single});
}

// Entries whose exports disagree on the processor, on the copies they ran, or on how the
// copies were timed.
void warnOfMixedEntries(const std::deque<GatheredEntry>& gathered, const SharedTexts& kernels,
                        std::vector<ComparisonWarning>& warnings) {
  std::vector<std::string> mixed_processors;
  std::vector<std::string> mixed_counts;
  std::vector<std::string> mixed_timing;
  // One entry can land in several of the three lists, and is then named by each of their warnings.
  // An entry without copies can only be found to mix processors.
  for (std::size_t e = 0; e < gathered.size(); ++e) {
    const GatheredEntry& one = gathered[e];
    if (one.copies && one.copies->mixed_timing) mixed_timing.push_back(gathered[e].label);
    if (one.mixed_processors) mixed_processors.push_back(gathered[e].label);
    if (one.copies && one.copies->mixed_counts) mixed_counts.push_back(gathered[e].label);
  }
  if (!mixed_processors.empty()) {
    warnings.push_back(
        {kWarnMixedProcessors,
         formattedWhole(
             tr("the exports of %s name different processors: each entry shows its first "
                "file's; keep different machines apart with --no-pool or a description"),
             listed(mixed_processors, kEntriesNamed)),
         mixed_processors});
  }
  if (!mixed_counts.empty()) {
    warnings.push_back(
        {kWarnMixedJobs,
         formattedWhole(
             tr("the exports of %s ran different numbers of copies: each entry shows its "
                "first file's, and its copies' medians are of different work"),
             listed(mixed_counts, kEntriesNamed)),
         mixed_counts});
  }
  if (!mixed_timing.empty()) {
    warnings.push_back(
        {kWarnMixedCopiesTiming,
         formattedWhole(
             tr("the exports of %s time their copies in two ways: the older ones each copy "
                "from its own start, leaving out its wait for a processor, the newer ones "
                "from the moment all were let go; pooled, their copies' figures are not of "
                "one kind: measure again with one version, or keep the files apart with "
                "--no-pool"),
             listed(mixed_timing, kEntriesNamed)),
         mixed_timing});
  }
  // These append after the warnings above. The first looks for disagreement within an entry, the
  // second across the whole comparison.
  warnOfMixedSystems(gathered, kernels, warnings);
  warnOfMixedOperatingSystems(gathered, kernels, warnings);
}

// The names in a folder that look like exports and cannot be read as any: they are left out.
void warnOfLeftOutFiles(const std::vector<LeftOutFile>& left_out,
                        std::vector<ComparisonWarning>& warnings) {
  if (left_out.empty()) return;
  std::vector<std::string> named;
  for (const LeftOutFile& file : left_out) {
    named.push_back(formattedWhole("%s (%s)", file.path, file.why));
  }
  // The count only chooses the wording; it is not printed. Of twelve files, listed() names ten and
  // adds "and 2 more".
  const unsigned long count = left_out.size();
  warnings.push_back(
      {kWarnLeftOutFiles,
       formattedWhole(trPlural("left out, as it cannot be read as an export: %s",
                               "left out, as they cannot be read as exports: %s", count),
                      listed(named, kTextsNamed))});
}

// Exports that all pool into one entry, which has nothing to be compared with: how to give two.
void warnOfASingleEntry(const Comparison& comparison, std::vector<ComparisonWarning>& warnings) {
  // No entries at all is also silent, which keeps front() below valid.
  if (comparison.entries.size() != 1) return;
  const ComparisonEntry& entry = comparison.entries.front();
  const unsigned long files = entry.files.size();
  warnings.push_back(
      {kWarnSingleEntry,
       formattedWhole(trPlural("the %lu export is of one machine, %s, which has nothing to be "
                               "compared with: name another machine's exports beside it, or "
                               "compare the files with one another with --no-pool",
                               "the %lu exports are all of one machine, %s, which has nothing "
                               "to be compared with: name another machine's exports beside "
                               "them, or compare the files with one another with --no-pool",
                               files),
                      files, entry.label),
       {entry.label}});
}

}  // namespace nopeustesti
