#pragma once

#include "run_data/program_state.h"
#include "run_data/screen.h"

namespace nopeustesti {

// Brings up the display, makes sure no file channel is open and draws the welcome screen.
void startUp(ProgramState& state);
void drawWelcomeScreen(Console& console);

}  // namespace nopeustesti
