/*
 * Puts a measurement of several copies into words: the heading, the machine's processors, and
 * where the copies ran. The functions only format what they are handed and take no readings. A
 * count of 0 or an empty list there means unknown or not done, and picks another wording.
 */
#include <string>

#include "measure/measurement_reports.h"
#include "text/messages.h"

namespace nopeustesti {

namespace {

// Processors as ranges, as the kernel lists them: 0-3,8,10-11.
std::string processorRanges(const std::vector<int>& processors) {
  std::string text;
  // Each pass takes one run of consecutive numbers, so the list must be ascending for the shortest
  // text. With 4,5,6,9 the first pass stops at last = 2 and writes 4-6, then i = 3 writes 9 alone.
  for (std::size_t i = 0; i < processors.size();) {
    std::size_t last = i;
    while (last + 1 < processors.size() && processors[last + 1] == processors[last] + 1) ++last;
    if (!text.empty()) text += ",";
    text += std::to_string(processors[i]);
    if (last > i) {
      // Appended piece by piece: GCC 12 warns (-Wrestrict) of a literal + string when optimising.
      text += '-';
      text += std::to_string(processors[last]);
    }
    i = last + 1;
  }
  return text;
}

}  // namespace

std::string copiesHeading(const CopiesMeasurement& copies) {
  // Passed twice below: once to choose the plural form, once as the value for %lu, whose type it
  // must match.
  const unsigned long n = static_cast<unsigned long>(copies.copies);
  return formatted(trPlural("%lu copy at once, each phase started on all together",
                            "%lu copies at once, each phase started on all together", n),
                   n);
}

std::string topologyLine(const MachineContext& context) {
  const ProcessorTopology& topology = context.topology;
  std::string line =
      topology.logical > 0
          ? formatted(tr("Processors: logical %d, cores %d, sockets %d, threads per core at most "
                         "%d"),
                      topology.logical, topology.cores, topology.sockets, topology.threads_per_core)
          : std::string(tr("Processors: the system does not tell its cores and sockets"));
  if (context.allowed_processors > 0) {
    line += formatted(tr("; this process may run on %d"), context.allowed_processors);
  }
  return line;
}

std::string pinningLine(const CopiesMeasurement& copies) {
  // An empty list means the pinning was not done or not complete, and not_pinned then holds the
  // reason.
  if (copies.processors.empty()) {
    return formatted(tr("Copies not pinned to processors: %s"), copies.not_pinned.c_str());
  }
  return formatted(tr("Copies pinned one to a processor: %s"),
                   processorRanges(copies.processors).c_str());
}

}  // namespace nopeustesti
