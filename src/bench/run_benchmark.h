#pragma once

#include "program_state.h"
#include "screen.h"

namespace nopeustesti {

// One benchmark run: the clock readings and the four phases, each on its own screen. Leads to
// the results screen, or to the comparison table when Esc abandons the run.
Screen runBenchmark(ProgramState& state);

}  // namespace nopeustesti
