#pragma once

#include <optional>
#include <string>

namespace nopeustesti {

// Where the message catalogues are: beside the program when it runs from its build folder (which
// holds locale/<language>/LC_MESSAGES/nopeustesti.mo), else where the installation put them.
std::string catalogueRoot();

// The program's own message when no display can be found for the window: nothing when
// SDL_VIDEODRIVER names a driver (a Linux console's kmsdrm, say, which needs no display
// variable), or DISPLAY or WAYLAND_DISPLAY names a display. Asked before the window library
// starts, so that its own complaints do not come first.
std::optional<std::string> missingDisplayMessage();

}  // namespace nopeustesti
