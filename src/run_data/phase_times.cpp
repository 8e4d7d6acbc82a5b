/*
 * Works out a run's phase and total durations from its clock readings, keeping nothing between
 * calls.
 */
#include "run_data/phase_times.h"

#include "console/numeric.h"

namespace nopeustesti {

namespace {
constexpr Extended kSecondsPerDay = 86400;
}

float elapsedSecondsInHundredths(float earlier_seconds, float later_seconds) {
  Extended seconds = Extended{later_seconds} - Extended{earlier_seconds};
  if (seconds < 0) seconds += kSecondsPerDay;
  // Cuts, never rounds up: 12.349 becomes 1234.9, then 1234, then 12.34.
  return static_cast<float>(integerPart(seconds * 100) / 100);
}

PhaseTimes computePhaseTimes(const RunStamps& stamps) {
  PhaseTimes times;
  for (int phase = 1; phase <= kPhaseCount; ++phase) {
    times.seconds[phase - 1] =
        elapsedSecondsInHundredths(stamps.phaseStart(phase), stamps.phaseEnd(phase));
  }
  // Four phases of 1.009 s are cut to 1.00 each, yet the whole run gives 4.03.
  times.seconds[kPhaseCount] =
      elapsedSecondsInHundredths(stamps.runStart(), stamps.phaseEnd(kPhaseCount));
  return times;
}

}  // namespace nopeustesti
