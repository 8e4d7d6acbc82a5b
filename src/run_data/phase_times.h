#pragma once

#include <array>

#include "run_data/run_stamps.h"
#include "text/contract.h"

namespace nopeustesti {

// The durations of a run, each cut down to whole hundredths of a second: the four phases, then
// the whole run, in the order in which the results file and the screens hold them. The whole run
// spans the run and is not the sum of the phases.
struct PhaseTimes {
  std::array<float, kPhaseCount + 1> seconds{};

  // phase from 1 to 4.
  float phase(int phase) const {
    NOPEUSTESTI_EXPECT(phase >= 1 && phase <= kPhaseCount);
    return seconds[phase - 1];
  }
  float phase1() const { return seconds[0]; }
  float phase2() const { return seconds[1]; }
  float phase3() const { return seconds[2]; }
  float phase4() const { return seconds[3]; }
  float total() const { return seconds[kPhaseCount]; }
};

// The seconds from one reading to a later one, cut down to whole hundredths. A later reading
// below the earlier one means that midnight passed between them.
float elapsedSecondsInHundredths(float earlier_seconds, float later_seconds);

PhaseTimes computePhaseTimes(const RunStamps& stamps);

}  // namespace nopeustesti
