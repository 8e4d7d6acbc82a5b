#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace nopeustesti {

// Unicode code point of every code page 437 byte, with the PC's graphic symbols for 1 to 31
// and 127 (byte 0 maps to U+0000).
extern const std::array<char32_t, 256> kCp437ToUnicode;

// The byte of a typed character, or nothing when code page 437 has no such character or the
// character is a control character.
std::optional<std::uint8_t> cp437FromUnicode(char32_t code_point);

}  // namespace nopeustesti
