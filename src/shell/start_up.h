#pragma once

#include "program_state.h"
#include "screen.h"

namespace nopeustesti {

// Brings up the display, makes sure no file channel is open and draws the welcome screen.
void startUp(ProgramState& state);
void drawWelcomeScreen(Console& console);

}  // namespace nopeustesti
