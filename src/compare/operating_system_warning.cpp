/*
 * Warns when the entries of a comparison ran under more than one operating system. Each kernel
 * text an entry met is fetched by its place in the shared texts and cut to its first word, and the
 * entries' labels are grouped under these words. The groups become the text of the message; a flat
 * list of the same labels goes with the warning.
 */
#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "compare/comparison_warnings.h"
#include "report/whole_text.h"
#include "text/messages.h"

namespace nopeustesti {

namespace {

// The system a kernel's text names: its first word ("Linux 6.1.0-18-amd64", "Windows
// 10.0.19045").
std::string systemOf(const std::string& kernel) {
  // Without a space, find gives npos and the whole text is the system.
  return kernel.substr(0, kernel.find(' '));
}

}  // namespace

void warnOfMixedOperatingSystems(const std::deque<GatheredEntry>& gathered,
                                 const SharedTexts& kernel_names,
                                 std::vector<ComparisonWarning>& warnings) {
  // Each system once, in the order met, with its entries each once.
  std::vector<std::pair<std::string, std::vector<std::string>>> systems;
  std::vector<std::string> entries;
  for (const GatheredEntry& one : gathered) {
    for (const std::uint32_t place : one.kernelsMet()) {
      const std::string& kernel = kernel_names[place];
      // An empty text names no system; counted, it would stand as a second one beside a real name.
      if (kernel.empty()) continue;
      const std::string system = systemOf(kernel);
      auto found = std::find_if(systems.begin(), systems.end(),
                                [&](const auto& known) { return known.first == system; });
      // The insertion may move the vector's storage, so found is taken anew from its result.
      if (found == systems.end()) found = systems.insert(systems.end(), {system, {}});
      std::vector<std::string>& named = found->second;
      if (std::find(named.begin(), named.end(), one.label) == named.end()) {
        named.push_back(one.label);
      }
      // An entry met under two systems is named in both groups but once here.
      if (std::find(entries.begin(), entries.end(), one.label) == entries.end()) {
        entries.push_back(one.label);
      }
    }
  }
  // Two releases of one system share a first word and so give no warning.
  if (systems.size() < 2) return;
  // "; " between the systems, as an entry's label may hold commas.
  std::string told;
  for (const auto& [system, named] : systems) {
    told += (told.empty() ? "" : "; ") + formattedWhole("%s: %s", system, listed(named));
  }
  warnings.push_back(
      {kWarnMixedOperatingSystems,
       formattedWhole(tr("the exports ran under different operating systems (%s): the system's "
                         "own work is part of every figure, so a difference between them is the "
                         "systems' as well as the machines'"),
                      told),
       entries});
}

}  // namespace nopeustesti
