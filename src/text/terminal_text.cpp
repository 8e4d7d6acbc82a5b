/*
 * Walks a text one decoded character at a time: a well-formed, printable one is copied as the
 * bytes it came in, and anything else is written byte by byte in octal.
 */
#include "text/terminal_text.h"

#include <optional>

#include "text/cp437.h"

namespace nopeustesti {

namespace {

bool isControl(char32_t code_point) {
  return code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F);
}

void appendOctal(std::string& shown, char c) {
  // Unsigned before the shifts: where char is signed, 0x9B would be negative and give no octal
  // digits. As 155 it gives 2, 3 and 3.
  const auto byte = static_cast<unsigned char>(c);
  shown.push_back('\\');
  shown.push_back(static_cast<char>('0' + (byte >> 6)));
  shown.push_back(static_cast<char>('0' + ((byte >> 3) & 7)));
  shown.push_back(static_cast<char>('0' + (byte & 7)));
}

}  // namespace

std::string withControlBytesEscaped(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    // A malformed sequence moves on by one byte, so that each of its bytes is shown alone.
    const std::optional<char32_t> code_point = decodeUtf8(text, i);
    if (code_point && !isControl(*code_point)) {
      shown.append(text.substr(start, i - start));
      continue;
    }
    for (std::size_t j = start; j < i; ++j) appendOctal(shown, text[j]);
  }
  return shown;
}

}  // namespace nopeustesti
