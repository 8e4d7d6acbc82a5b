#pragma once

#include "run_data/program_state.h"
#include "run_data/screen.h"

namespace nopeustesti {

// The main menu on the welcome screen: run, comparison table, end.
Screen mainMenu(ProgramState& state);

// The restart menu under the comparison table: a new run, or the end.
Screen restartMenu(ProgramState& state);

}  // namespace nopeustesti
