#pragma once

#include "console/console.h"

namespace nopeustesti {

// Thrown by pollAbort when it reads Esc: the run is abandoned on the spot.
struct RunAbandoned {};

// The figure of the whole run's percentage at row 3, columns 15 to 17.
void showPercent(Console& console, float percent);
// The red bar in the progress frame, always from x = 5 to x = percent + 5.
void showBar(Console& console, float percent);
// One poll of the keyboard; Esc abandons the run, any other key is thrown away.
void pollAbort(Console& console);
void updateProgress(Console& console, float percent);

// Whether the counter is a multiple of the divisor, tested the way the run tests it: the
// quotient equals its own integer part.
inline bool isMultipleOf(float counter, float divisor) {
  const Extended quotient = static_cast<Extended>(counter) / divisor;
  return quotient == integerPart(quotient);
}

}  // namespace nopeustesti
