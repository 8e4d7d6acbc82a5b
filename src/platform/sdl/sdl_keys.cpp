#include "platform/sdl/sdl_keys.h"

#include <cstdint>
#include <optional>

#include "console/keys.h"
#include "text/cp437.h"

namespace nopeustesti {

namespace {

// The keypad's digit keys are cursor keys while NumLock is off. With NumLock on they type
// digits, which arrive as text input.
std::optional<ScanCode> keypadCursorScanCode(SDL_Keycode key) {
  switch (key) {
    case SDLK_KP_7:
      return ScanCode::Home;
    case SDLK_KP_8:
      return ScanCode::Up;
    case SDLK_KP_9:
      return ScanCode::PageUp;
    case SDLK_KP_4:
      return ScanCode::Left;
    case SDLK_KP_6:
      return ScanCode::Right;
    case SDLK_KP_1:
      return ScanCode::End;
    case SDLK_KP_2:
      return ScanCode::Down;
    case SDLK_KP_3:
      return ScanCode::PageDown;
    case SDLK_KP_0:
      return ScanCode::Insert;
    case SDLK_KP_PERIOD:
      return ScanCode::Delete;
    default:
      return std::nullopt;
  }
}

std::optional<ScanCode> cursorScanCode(SDL_Keycode key) {
  switch (key) {
    case SDLK_HOME:
      return ScanCode::Home;
    case SDLK_UP:
      return ScanCode::Up;
    case SDLK_PAGEUP:
      return ScanCode::PageUp;
    case SDLK_LEFT:
      return ScanCode::Left;
    case SDLK_RIGHT:
      return ScanCode::Right;
    case SDLK_END:
      return ScanCode::End;
    case SDLK_DOWN:
      return ScanCode::Down;
    case SDLK_PAGEDOWN:
      return ScanCode::PageDown;
    case SDLK_INSERT:
      return ScanCode::Insert;
    case SDLK_DELETE:
      return ScanCode::Delete;
    case SDLK_F11:
      return ScanCode::F11;
    case SDLK_F12:
      return ScanCode::F12;
    default:
      break;
  }
  if (key >= SDLK_F1 && key <= SDLK_F10) {
    return static_cast<ScanCode>(static_cast<int>(ScanCode::F1) + (key - SDLK_F1));
  }
  return std::nullopt;
}

}  // namespace

std::string keyTextFromKeyDown(SDL_Keycode key, Uint16 modifiers) {
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return kEnter;
    case SDLK_ESCAPE:
      return kEsc;
    case SDLK_BACKSPACE:
      return kBackspace;
    // Tab types no text input in SDL; the PC gives 9, and 0 plus scan code 15 with Shift.
    case SDLK_TAB:
      return (modifiers & KMOD_SHIFT) ? extendedKey(ScanCode::ShiftTab) : std::string{kTabByte};
    default:
      break;
  }
  if (!(modifiers & KMOD_NUM)) {
    if (const auto scan_code = keypadCursorScanCode(key)) return extendedKey(*scan_code);
  }
  if (const auto scan_code = cursorScanCode(key)) return extendedKey(*scan_code);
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
