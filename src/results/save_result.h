#pragma once

#include "run_data/program_state.h"
#include "run_data/screen.h"

namespace nopeustesti {

// Saves the run's description and times into the results file at the place its total gives,
// reports the outcome under the results screen and, after a key, leads to the comparison table.
Screen saveResult(ProgramState& state);

}  // namespace nopeustesti
