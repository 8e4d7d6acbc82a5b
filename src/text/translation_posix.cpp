// The messages' translations through the C library's gettext, which reads the catalogues and
// follows the locale's variables.
#include <libintl.h>

#include <clocale>

#include "text/messages.h"

namespace nopeustesti {

const char* tr(const char* message) {
  return ::dgettext(kTextDomain, message);
}

const char* trPlural(const char* singular, const char* plural, unsigned long n) {
  return ::dngettext(kTextDomain, singular, plural, n);
}

void setUpMessages(const std::string& locale_root) {
  // LC_MESSAGES alone: the character type and the numbers stay those of C, so that a point
  // stays a point in the reports and the JSON.
  std::setlocale(LC_MESSAGES, "");
  ::bindtextdomain(kTextDomain, locale_root.c_str());
  ::bind_textdomain_codeset(kTextDomain, "UTF-8");
}

}  // namespace nopeustesti
