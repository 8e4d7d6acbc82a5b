#pragma once

#include <string>
#include <string_view>

namespace nopeustesti {

// The key texts that pollKey returns: one code page 437 byte for a key with a character, or
// code 0 followed by the PC scan code for a key without one.

inline constexpr char kEnterByte = 13;
inline constexpr char kEscByte = 27;
inline constexpr char kBackspaceByte = 8;
inline constexpr char kTabByte = 9;

// PC scan codes of the keys without a character.
enum class ScanCode : unsigned char {
  ShiftTab = 15,
  F1 = 59,  // F1 to F10 follow one another
  Home = 71,
  Up = 72,
  PageUp = 73,
  Left = 75,
  Right = 77,
  End = 79,
  Down = 80,
  PageDown = 81,
  Insert = 82,
  Delete = 83,
  F11 = 133,
  F12 = 134,
};

inline std::string extendedKey(ScanCode scan_code) {
  return std::string{'\0', static_cast<char>(scan_code)};
}

inline const std::string kEnter{kEnterByte};
inline const std::string kEsc{kEscByte};
inline const std::string kBackspace{kBackspaceByte};
inline const std::string kUp = extendedKey(ScanCode::Up);
inline const std::string kDown = extendedKey(ScanCode::Down);
inline const std::string kLeft = extendedKey(ScanCode::Left);
inline const std::string kRight = extendedKey(ScanCode::Right);

// Whether the key text is the one byte.
inline bool isKey(std::string_view key, char byte) {
  return key.size() == 1 && key[0] == byte;
}

inline bool isExtendedKey(std::string_view key, ScanCode scan_code) {
  return key.size() == 2 && key[0] == '\0' && key[1] == static_cast<char>(scan_code);
}

}  // namespace nopeustesti
