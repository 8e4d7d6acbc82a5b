/*
 * Turns a run's five clock readings into four phase durations and a total, which is measured from
 * the first reading to the last, not added up from phases already cut down.
 */
#include "results/phase_times.h"

#include "console/numeric.h"

namespace nopeustesti {

namespace {
constexpr Extended kSecondsPerDay = 86400;
}

float elapsedHundredths(float earlier, float later) {
  Extended seconds = Extended{later} - Extended{earlier};
  // Readings 86399.5 and 0.25 differ by -86399.25, which becomes 0.75.
  if (seconds < 0) seconds += kSecondsPerDay;
  return static_cast<float>(integerPart(seconds * 100) / 100);
}

PhaseTimes computePhaseTimes(const RunStamps& stamps) {
  return {
      .phase1 = elapsedHundredths(stamps.runStart, stamps.phase1End),
      .phase2 = elapsedHundredths(stamps.phase1End, stamps.phase2End),
      .phase3 = elapsedHundredths(stamps.phase2End, stamps.phase3End),
      .phase4 = elapsedHundredths(stamps.phase3End, stamps.phase4End),
      .total = elapsedHundredths(stamps.runStart, stamps.phase4End),
  };
}

}  // namespace nopeustesti
