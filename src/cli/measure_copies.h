#pragma once

#include <functional>
#include <string>

#include "cli/measurement.h"

namespace nopeustesti {

// Runs `copies` copies of the real run at once, each on a thread of its own with its own
// headless platform and console, pinned to a processor of its own where the affinity mask has
// enough and the system allows. All copies pass every clock reading together, so that each phase
// runs on all of them at the same time; each phase is timed from that common start to the copy's
// own end. Every copy makes warmup_runs and then counted_runs runs; progress is told after each
// round, and stop_requested asked then: true ends every copy there, and sets *cut_short.
CopiesMeasurement measureCopies(const std::string& directory, int copies, int warmup_runs,
                                int counted_runs, const MeasureProgress& progress,
                                const std::function<bool()>& stop_requested, bool* cut_short);

}  // namespace nopeustesti
