/*
 * Copies text byte by byte, replacing control bytes with octal escapes: byte 27 splits into 0, 3
 * and 3 and becomes \033.
 */
#include "console/terminal_text.h"

namespace nopeustesti {

std::string withControlBytesEscaped(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    // Where char is signed, bytes from 128 on would otherwise compare below 32.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 32 && byte != 127) {
      shown.push_back(c);
      continue;
    }
    shown.push_back('\\');
    shown.push_back(static_cast<char>('0' + (byte >> 6)));
    shown.push_back(static_cast<char>('0' + ((byte >> 3) & 7)));
    shown.push_back(static_cast<char>('0' + (byte & 7)));
  }
  return shown;
}

}  // namespace nopeustesti
