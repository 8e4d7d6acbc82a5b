#pragma once

#include "run_data/phase_times.h"

namespace nopeustesti {

// The most significant digits a measured time keeps in the results file.
inline constexpr int kMaxSavedDigits = 4;

// A measured time (seconds) as a record of the results file can hold it: rounded to nearest with
// as many significant digits as fit, at most four. A value fits when its default number form
// without the trailing blank is at most 8 characters (the sign position and 7 more), since the
// comparison table writes the next column's sign blank over anything longer. So four digits fit
// from 9999 s down to 1 ms (".001235"), fewer below: three at 0.1 ms (".000123"), two at 10 µs
// (".000012"), one from 10 µs down to 1 µs (".000001"); below 1 µs the default form switches to
// the exponent form, where two digits fit ("1.2E-07"). Should not even one digit fit, the time
// is saved as 0.
float savedSeconds(double seconds);

// The times of one measured run, each as savedSeconds makes it.
PhaseTimes savedPhaseTimes(const double (&seconds)[kPhaseCount + 1]);

}  // namespace nopeustesti
