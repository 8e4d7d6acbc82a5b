#pragma once

#include "launch/launch.h"

namespace nopeustesti {

// What this program is built as, and its window. The build picks the file that defines them:
// window_start.cpp (the SDL window) or, built for the terminal modes alone, window_left_out.cpp.
extern const Build kThisBuild;

// Opens the window and runs the program in it; the exit status. A build for the terminal modes
// alone never gets here: prepareLaunch ends each of its launches before a window.
int runWindow(const Launch& launch);

}  // namespace nopeustesti
