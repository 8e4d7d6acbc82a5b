#pragma once

#include "console/console.h"
#include "run_data/run_stamps.h"
#include "run_data/screen.h"

namespace nopeustesti {

// One benchmark run on the console: the clock readings into stamps and the four phases, each on
// its own screen. Leads to the results screen, or to the comparison table when Esc abandons the
// run. It needs nothing else of the program, so the measuring mode runs it alone.
Screen runBenchmark(Console& console, RunStamps& stamps);

}  // namespace nopeustesti
