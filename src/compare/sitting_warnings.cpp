/*
 * Adds up to three warnings about when a comparison's invocations were made: files without time
 * stamps, entries measured in a single sitting, and invocations that the paired test left out.
 * Each part gathers the labels concerned in the order of the entries and appends one warning for
 * them together, or none when its list stays empty. The warnings already in the vector are kept.
 */
#include "compare/sitting_warnings.h"

#include <algorithm>
#include <cmath>

#include "compare/comparison_warnings.h"
#include "compare/verdict_words.h"
#include "report/whole_text.h"
#include "text/messages.h"

namespace nopeustesti {

void warnOfSittings(const std::deque<ComparisonEntry>& entries,
                    const std::vector<std::vector<std::string>>& untimed_files,
                    double sitting_seconds, std::vector<ComparisonWarning>& warnings) {
  std::vector<std::string> files;
  std::vector<std::string> untimed;
  for (std::size_t e = 0; e < entries.size(); ++e) {
    // The two lists run in parallel, so untimed_files needs a place for each entry, an empty one
    // where nothing is missing.
    if (untimed_files[e].empty()) continue;
    untimed.push_back(entries[e].label);
    files.insert(files.end(), untimed_files[e].begin(), untimed_files[e].end());
  }
  if (!untimed.empty()) {
    // The wording follows the number of files, not of entries: one file is named itself, while for
    // three files of one entry the message says "3" and lists that entry's label once.
    const unsigned long count = files.size();
    warnings.push_back(
        {kWarnNoTimestamps,
         formattedWhole(
             trPlural("%s gives no time stamp for its invocations: it counts as one "
                      "sitting of its own (%s)",
                      "%s files give no time stamps for their invocations: each counts as "
                      "one sitting of its own (%s)",
                      count),
             count == 1 ? files.front() : std::to_string(count), listed(untimed)),
         untimed});
  }

  // One sitting leaves no verdict where the entry is compared by sittings: the baseline's
  // where any entry is.
  const bool any_by_sittings = std::any_of(entries.begin(), entries.end(), [](const auto& entry) {
    return entry.test == VerdictTest::Sittings;
  });
  std::vector<std::string> single;
  for (const ComparisonEntry& entry : entries) {
    // The baseline's own test is not looked at: its single sitting matters as soon as one entry is
    // tested against it by sittings.
    const bool by_sittings = entry.baseline ? any_by_sittings : entry.test == VerdictTest::Sittings;
    // An entry of one invocation is one sitting by necessity, so the advice to spread its
    // invocations out would not fit it.
    if (by_sittings && entry.invocations > 1 && entry.sittings == 1) single.push_back(entry.label);
  }
  if (!single.empty()) {
    const unsigned long count = single.size();
    warnings.push_back(
        {kWarnSingleSitting,
         formattedWhole(
             trPlural("%s was measured in one sitting (its invocations begun within %s of "
                      "each other), and one sitting cannot tell the machine from the "
                      "hour: no verdict (?); spread its invocations out with --pause, or "
                      "measure it again later",
                      "%s were each measured in one sitting (their invocations begun "
                      "within %s of each other), and one sitting cannot tell the machine "
                      "from the hour: no verdict (?); spread their invocations out with "
                      "--pause, or measure them again later",
                      count),
             listed(single), sittingText(sitting_seconds)),
         single});
  }

  std::vector<std::string> unpaired;
  // Summed over the entries: two entries with 1 and 2 invocations left out give one warning that
  // says 3 and lists both.
  unsigned long left_out = 0;
  for (const ComparisonEntry& entry : entries) {
    if (entry.test != VerdictTest::Paired || entry.unpaired_invocations == 0) continue;
    unpaired.push_back(entry.label);
    left_out += entry.unpaired_invocations;
  }
  if (!unpaired.empty()) {
    warnings.push_back(
        {kWarnUnpaired,
         formattedWhole(
             trPlural("paired with the baseline invocation by invocation, %lu invocation "
                      "without a partner left out (%s)",
                      "paired with the baseline invocation by invocation, %lu invocations "
                      "without a partner left out (%s)",
                      left_out),
             left_out, listed(unpaired)),
         unpaired});
  }
}

}  // namespace nopeustesti
