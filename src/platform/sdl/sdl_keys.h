#pragma once

#include <SDL.h>

#include <string>
#include <string_view>

#include "console/cp437.h"  // cp437FromUtf8, for the text the window types

namespace nopeustesti {

// The key text of a key press that types no character: Enter, Esc, Backspace, Tab, and 0 plus
// the PC scan code for the cursor, editing and function keys. Returns "" for every other key,
// whose character (if any) arrives as text input, so that no key press is counted twice.
std::string keyTextFromKeyDown(SDL_Keycode key, Uint16 modifiers);

// Alt+Enter switches between the window and full screen; it is not a key of the program.
bool isFullscreenToggle(SDL_Keycode key, Uint16 modifiers);

}  // namespace nopeustesti
