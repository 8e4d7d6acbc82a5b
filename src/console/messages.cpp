#include "console/messages.h"

#include <libintl.h>

#include <clocale>
#include <cstdarg>
#include <cstdio>

namespace nopeustesti {

const char* tr(const char* message) {
  return ::dgettext(kTextDomain, message);
}

const char* trPlural(const char* singular, const char* plural, unsigned long n) {
  return ::dngettext(kTextDomain, singular, plural, n);
}

std::string formatted(const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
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

std::string paddedToColumns(std::string text, std::size_t columns) {
  std::size_t characters = 0;
  for (const char byte : text) {
    // Every byte but a UTF-8 continuation byte starts a character.
    if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80) ++characters;
  }
  if (characters < columns) text.append(columns - characters, ' ');
  return text;
}

void setUpMessages(const std::string& locale_root) {
  // LC_MESSAGES alone: the character type and the numbers stay those of C, so that a point
  // stays a point in the reports and the JSON.
  std::setlocale(LC_MESSAGES, "");
  ::bindtextdomain(kTextDomain, locale_root.c_str());
  ::bind_textdomain_codeset(kTextDomain, "UTF-8");
}

}  // namespace nopeustesti
