#pragma once

#include <functional>
#include <stdexcept>
#include <string>

#include "measure/measurement.h"
#include "text/result.h"

namespace nopeustesti {

// Why the copies could not be measured, in the user's language.
class CopiesFailed : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The most copies a processor that the process may run on. More than one a processor only take
// turns, which the figures show but which tells nothing new beyond a few: no count of copies
// does more work at once than the processors can. The bound keeps a round of the copies, which
// a signal lets finish, within about this many single runs' time.
inline constexpr int kMostCopiesPerProcessor = 8;

// Whether that many copies are taken on that many processors (0: not known, then any number
// is); otherwise why they are refused, a usage error.
Result<void> copiesTaken(int copies, int allowed_processors);

// Runs `copies` copies of the real run at once, each on a thread of its own with its own
// headless platform and console, pinned to a processor of its own where the affinity mask has
// enough and the system allows. All copies pass every clock reading together, so that each phase
// runs on all of them at the same time; each phase of a copy is timed from the moment all were
// let go to the copy's own end, so that the time a copy waits for a processor counts. Every copy
// makes warmup_runs and then counted_runs runs; progress is told after each round, and
// stop_requested asked then, and once before the first: true ends every copy there, and sets
// *cut_short.
//
// The copies begin only once every one has its thread and its memory: when one cannot have
// them, none runs and CopiesFailed says why. A copy that runs out of memory later drops out, the
// others stop at the end of that round, and CopiesFailed follows. Nothing is left running.
CopiesMeasurement measureCopies(const std::string& folder, int copies, int warmup_runs,
                                int counted_runs, const MeasureProgress& progress,
                                const std::function<bool()>& stop_requested, bool* cut_short);

}  // namespace nopeustesti
