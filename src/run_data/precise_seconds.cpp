#include "run_data/precise_seconds.h"

#include <cstdio>
#include <cstdlib>

#include "text/number_format.h"

namespace nopeustesti {

namespace {

// The last character the table leaves of a number written at one phase column before the next.
constexpr std::size_t kColumnWidth = 8;

// The value rounded to nearest to so many significant decimal digits, as a single.
float roundedTo(double value, int digits) {
  char text[40];
  std::snprintf(text, sizeof text, "%.*e", digits - 1, value);
  return std::strtof(text, nullptr);
}

}  // namespace

float savedSeconds(double seconds) {
  for (int digits = kMaxSavedDigits; digits >= 1; --digits) {
    const float value = roundedTo(seconds, digits);
    std::string_view text = defaultNumberForm(value).view();
    text.remove_suffix(1);  // the trailing blank
    if (text.size() <= kColumnWidth) return value;
  }
  return 0.0f;
}

PhaseTimes savedPhaseTimes(const double (&seconds)[kPhaseCount + 1]) {
  PhaseTimes times;
  for (int k = 0; k <= kPhaseCount; ++k) times.seconds[k] = savedSeconds(seconds[k]);
  return times;
}

}  // namespace nopeustesti
