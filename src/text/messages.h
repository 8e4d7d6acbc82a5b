#pragma once

#include <string>

// Marks a text for the message catalogue where it is defined, for tr() where it is shown.
#define N_(text) text

namespace nopeustesti {

// The messages of the command line (help, errors, the terminal modes' reports) speak the
// user's language through the catalogue of the text domain "nopeustesti"; the window's screens
// keep their own fixed texts and never pass here. Without a catalogue for the language the
// English text itself is the message.
inline constexpr const char* kTextDomain = "nopeustesti";

// The message in the user's language, as UTF-8.
const char* tr(const char* message);
// The form of the message for the count n: singular and plural as in English, and as many
// forms as the language has in its catalogue.
const char* trPlural(const char* singular, const char* plural, unsigned long n);

// printf into a string: messages are translated as whole sentences with their blanks left to
// fill, so that a translation may put them in its own order of words.
// (mingw's C++ library prints with mingw's own printf, whose format checks are GNU's.)
#ifdef __MINGW_PRINTF_FORMAT
#define NOPEUSTESTI_PRINTF_FORMAT __MINGW_PRINTF_FORMAT
#else
#define NOPEUSTESTI_PRINTF_FORMAT printf
#endif
std::string formatted(const char* format, ...)
    __attribute__((format(NOPEUSTESTI_PRINTF_FORMAT, 1, 2)));

// The characters of a UTF-8 text, each counted once whatever its bytes.
std::size_t charactersIn(const std::string& utf8);

// Pads with blanks to the given number of characters (UTF-8 characters, not bytes), so that
// translated column texts line up: after the text, or before it.
std::string paddedToColumns(std::string text, std::size_t columns);
std::string alignedRightToColumns(const std::string& text, std::size_t columns);

// Sets the messages up for the language of the environment (LC_ALL, LC_MESSAGES, LANG,
// LANGUAGE) from the catalogues under locale_root (its <language>/LC_MESSAGES/nopeustesti.mo),
// always written as UTF-8. Numbers keep their point: only the messages follow the locale.
void setUpMessages(const std::string& locale_root);

}  // namespace nopeustesti
