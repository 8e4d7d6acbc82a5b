#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nopeustesti {

// Unicode code point of every code page 437 byte, with the PC's graphic symbols for 1 to 31
// and 127 (byte 0 maps to U+0000).
extern const std::array<char32_t, 256> kCp437ToUnicode;

// The byte of a typed character, or nothing when code page 437 has no such character or the
// character is a control character.
std::optional<std::uint8_t> cp437FromUnicode(char32_t code_point);

// Decodes one UTF-8 sequence at text[i], advancing i past it. Malformed input yields nothing
// and skips one byte, so that decoding picks up again at the next lead byte.
std::optional<char32_t> decodeUtf8(std::string_view text, std::size_t& i);

// The code page 437 bytes of typed UTF-8 text. Characters the code page lacks, control
// characters and malformed sequences are dropped.
std::string cp437FromUtf8(std::string_view utf8);

// The code page 437 bytes of UTF-8 text, or nothing when the text is malformed or holds a
// character the code page lacks or a control character.
std::optional<std::string> cp437FromUtf8Exactly(std::string_view utf8);

// Code page 437 text as UTF-8, for a terminal.
std::string utf8FromCp437(std::string_view cp437);

// One code point as UTF-8, appended.
void appendUtf8(std::string& utf8, char32_t code_point);

}  // namespace nopeustesti
