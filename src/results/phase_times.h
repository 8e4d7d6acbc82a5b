#pragma once

#include "program_state.h"

namespace nopeustesti {

// The time from one reading to a later one, cut down to whole hundredths of a second. A later
// reading below the earlier one means that midnight passed between them.
float elapsedHundredths(float earlier, float later);

PhaseTimes computePhaseTimes(const RunStamps& stamps);

}  // namespace nopeustesti
