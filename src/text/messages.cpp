#include "text/messages.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#ifdef _WIN32
#include <stdio.h>
#endif

namespace nopeustesti {

std::string formatted(const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
#ifdef _WIN32
  // mingw's printf prints a translation that numbers its blanks (%1$s) as it stands; the C
  // runtime's own _p forms fill them. Every other format keeps mingw's, which knows %zu.
  if (std::strchr(format, '$') != nullptr) {
    std::va_list again;
    va_copy(again, arguments);
    const int length = _vscprintf_p(format, arguments);
    va_end(arguments);
    std::string text;
    if (length > 0) {
      text.resize(static_cast<std::size_t>(length));
      _vsprintf_p(text.data(), text.size() + 1, format, again);
    }
    va_end(again);
    return text;
  }
#endif
  std::va_list again;
  va_copy(again, arguments);
  const int length = std::vsnprintf(nullptr, 0, format, arguments);
  va_end(arguments);
  std::string text;
  if (length > 0) {
    text.resize(static_cast<std::size_t>(length));
    std::vsnprintf(text.data(), text.size() + 1, format, again);
  }
  va_end(again);
  return text;
}

std::size_t charactersIn(const std::string& utf8) {
  // Every byte but a UTF-8 continuation byte starts a character.
  return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
  }));
}

std::string paddedToColumns(std::string text, std::size_t columns) {
  const std::size_t characters = charactersIn(text);
  if (characters < columns) text.append(columns - characters, ' ');
  return text;
}

std::string alignedRightToColumns(const std::string& text, std::size_t columns) {
  const std::size_t characters = charactersIn(text);
  return std::string(characters < columns ? columns - characters : 0, ' ') + text;
}

}  // namespace nopeustesti
