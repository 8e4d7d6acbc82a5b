#pragma once

#include "run_data/program_state.h"
#include "run_data/screen.h"

namespace nopeustesti {

// The times of the finished run, the save question and the description entry. Leads to the
// save with a non-empty description, or to the comparison table.
Screen showResults(ProgramState& state);

}  // namespace nopeustesti
