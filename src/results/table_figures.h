#pragma once

#include "results/phase_times.h"

namespace nopeustesti {

// The figures of one row of the comparison table, worked out as the table screen draws them.

// 1000 divided by the total; a total of 0 gives no figure (Failure DivisionByZero).
float speedFigure(const PhaseTimes& times);

struct MinutesAndSeconds {
  float minutes;  // whole minutes, rounded toward minus infinity
  float seconds;  // what is left of the total
};
MinutesAndSeconds minutesAndSeconds(float total_seconds);

}  // namespace nopeustesti
