#pragma once

#include <SDL.h>

#include <optional>
#include <string>
#include <string_view>

#include "text/cp437.h"  // cp437FromUtf8, for the text the window types

namespace nopeustesti {

// The key text of a key press that types no character: Enter, Esc, Backspace, Tab, and 0 plus
// the PC scan code for the cursor, editing and function keys. Returns "" for every other key,
// whose character (if any) arrives as text input, so that no key press is counted twice.
std::string keyTextFromKeyDown(SDL_Keycode key, Uint16 modifiers);

// The character a letter or digit key types by itself (a letter in upper case with Shift or
// Caps Lock, a digit only without Shift), for a key press whose text never came or had no
// character of code page 437. An X input method composing a dead key (´ or ¨ on a Finnish
// keyboard) drops the character of the next key when the two do not combine, though SDL still
// reports the key press, and some combinations ("¨" and "E") have no byte in the code page;
// without this the key would be lost to the program. Nothing for other keys, and while Ctrl,
// Alt, AltGr or the system key is held.
std::optional<char> characterOfUntypedKey(SDL_Keycode key, Uint16 modifiers);

// Alt+Enter switches between the window and full screen; it is not a key of the program.
bool isFullscreenToggle(SDL_Keycode key, Uint16 modifiers);

}  // namespace nopeustesti
