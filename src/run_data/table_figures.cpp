/*
 * Derives a table row's speed figure and its minutes and seconds from the times.
 */
#include "run_data/table_figures.h"

#include <cmath>

#include "console/numeric.h"

namespace nopeustesti {

float speedFigure(const PhaseTimes& times) {
  return divideToSingle(1000, times.total());
}

std::optional<float> usableSpeedFigure(const PhaseTimes& times) {
  const float total = times.total();
  // The finiteness test is needed for NaN, which passes the comparison with 0.
  if (!std::isfinite(total) || total <= 0) return std::nullopt;
  return speedFigure(times);
}

MinutesAndSeconds minutesAndSeconds(float total_seconds) {
  // 125.5 gives 2 and 5.5; -30 gives -1 and 30, so the seconds stay non-negative.
  const auto minutes = static_cast<float>(integerPart(Extended{total_seconds} / 60));
  const auto seconds = static_cast<float>(Extended{total_seconds} - Extended{minutes} * 60);
  return {minutes, seconds};
}

}  // namespace nopeustesti
