#pragma once

#include <optional>

#include "run_data/phase_times.h"

namespace nopeustesti {

// The figures of one row of the comparison table, worked out as the table screen draws them.

// 1000 divided by the total. A total of 0 gives no figure (Failure DivisionByZero), nor does one
// so small that the figure is too large for a single (Failure Overflow).
float speedFigure(const PhaseTimes& times);

// The speed figure of a record whose total can be compared with others: finite and above 0.
// None for other totals: a run of under a tick or a frozen clock gives 0, and so does text in a
// hand-made file ("NaN", "INF" and "0x10" read as 0); a hand-made file may also hold a negative
// total. Such a record is shown without a bar. Fails as speedFigure does.
std::optional<float> usableSpeedFigure(const PhaseTimes& times);

struct MinutesAndSeconds {
  float minutes;  // whole minutes, rounded toward minus infinity
  float seconds;  // what is left of the total
};
MinutesAndSeconds minutesAndSeconds(float total_seconds);

}  // namespace nopeustesti
