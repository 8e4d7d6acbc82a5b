#pragma once

#include "console/console.h"

namespace nopeustesti {

// Clears the screen and draws the header of phase 1 to 4 and the empty progress frame.
void drawPhaseScreen(Console& console, int phase);

}  // namespace nopeustesti
