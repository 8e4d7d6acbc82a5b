#include "platform/sdl/sdl_keys.h"

#include <cstdint>
#include <optional>

#include "console/cp437.h"

namespace nopeustesti {

namespace {

std::string extended(char scan_code) {
  return std::string{'\0', scan_code};
}

// The keypad's digit keys are cursor keys while NumLock is off. With NumLock on they type
// digits, which arrive as text input.
std::optional<char> keypadCursorScanCode(SDL_Keycode key) {
  switch (key) {
    case SDLK_KP_7:
      return 71;  // Home
    case SDLK_KP_8:
      return 72;  // up
    case SDLK_KP_9:
      return 73;  // PgUp
    case SDLK_KP_4:
      return 75;  // left
    case SDLK_KP_6:
      return 77;  // right
    case SDLK_KP_1:
      return 79;  // End
    case SDLK_KP_2:
      return 80;  // down
    case SDLK_KP_3:
      return 81;  // PgDn
    case SDLK_KP_0:
      return 82;  // Insert
    case SDLK_KP_PERIOD:
      return 83;  // Delete
    default:
      return std::nullopt;
  }
}

std::optional<char> cursorScanCode(SDL_Keycode key) {
  switch (key) {
    case SDLK_HOME:
      return 71;
    case SDLK_UP:
      return 72;
    case SDLK_PAGEUP:
      return 73;
    case SDLK_LEFT:
      return 75;
    case SDLK_RIGHT:
      return 77;
    case SDLK_END:
      return 79;
    case SDLK_DOWN:
      return 80;
    case SDLK_PAGEDOWN:
      return 81;
    case SDLK_INSERT:
      return 82;
    case SDLK_DELETE:
      return 83;
    case SDLK_F11:
      return static_cast<char>(133);
    case SDLK_F12:
      return static_cast<char>(134);
    default:
      break;
  }
  if (key >= SDLK_F1 && key <= SDLK_F10) return static_cast<char>(59 + (key - SDLK_F1));
  return std::nullopt;
}

}  // namespace

std::string keyTextFromKeyDown(SDL_Keycode key, Uint16 modifiers) {
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return "\r";
    case SDLK_ESCAPE:
      return "\x1b";
    case SDLK_BACKSPACE:
      return "\b";
    // Tab types no text input in SDL; the PC gives 9, and 0 plus scan code 15 with Shift.
    case SDLK_TAB:
      return (modifiers & KMOD_SHIFT) ? extended(15) : "\t";
    default:
      break;
  }
  if (!(modifiers & KMOD_NUM)) {
    if (const auto scan_code = keypadCursorScanCode(key)) return extended(*scan_code);
  }
  if (const auto scan_code = cursorScanCode(key)) return extended(*scan_code);
  return {};
}

std::optional<char> characterOfUntypedKey(SDL_Keycode key, Uint16 modifiers) {
  // AltGr (KMOD_MODE under X11) picks the key's third character, such as "€" on E.
  if (modifiers & (KMOD_CTRL | KMOD_ALT | KMOD_GUI | KMOD_MODE)) return std::nullopt;
  const bool shift = (modifiers & KMOD_SHIFT) != 0;
  if (key >= SDLK_a && key <= SDLK_z) {
    const bool upper = shift != ((modifiers & KMOD_CAPS) != 0);
    return static_cast<char>((upper ? 'A' : 'a') + (key - SDLK_a));
  }
  // Shifted digits type the layout's own punctuation, which the key code does not tell.
  if (key >= SDLK_0 && key <= SDLK_9 && !shift) return static_cast<char>(key);
  return std::nullopt;
}

bool isFullscreenToggle(SDL_Keycode key, Uint16 modifiers) {
  return (key == SDLK_RETURN || key == SDLK_KP_ENTER) && (modifiers & KMOD_ALT) != 0;
}

}  // namespace nopeustesti
