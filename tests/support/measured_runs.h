#pragma once

#include <vector>

#include "measure/measurement.h"
#include "run_data/phase_times.h"

namespace nopeustesti::testing {

// A run whose four phases take these milliseconds, with the times the results screen would
// show for it; its clock readings start at an arbitrary point, as the monotonic clock does.
MeasuredRun runOfPhases(const std::vector<double>& phases_ms, PhaseTimes classic = {});

}  // namespace nopeustesti::testing
