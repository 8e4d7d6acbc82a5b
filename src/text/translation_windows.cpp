// The messages' translations on Windows, which has no gettext of its own: the program's
// catalogues read by its own reader (console/mo_catalogue.h). The language follows the
// locale's variables where they are set, as on Linux, and the user's display language of
// Windows otherwise.
#include <windows.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "text/messages.h"
#include "text/mo_catalogue.h"

namespace nopeustesti {

namespace {

// The catalogue of the run's language, read once at start-up before any message is shown:
// what the C library's gettext holds on Linux.
std::optional<MoCatalogue>& runCatalogue() {
  static std::optional<MoCatalogue> catalogue;
  return catalogue;
}

std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// fi_FI for a user whose Windows speaks Finnish ("fi-FI" to Windows).
std::string windowsDisplayLanguage() {
  wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
  const LCID language = MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT);
  if (LCIDToLocaleName(language, name, LOCALE_NAME_MAX_LENGTH, 0) == 0) return {};
  std::string result;
  for (const wchar_t* c = name; *c != L'\0'; ++c) {
    if (*c > 0x7f) return {};
    result += *c == L'-' ? '_' : static_cast<char>(*c);
  }
  return result;
}

}  // namespace

const char* tr(const char* message) {
  const auto& catalogue = runCatalogue();
  const char* translation = catalogue ? catalogue->find(message) : nullptr;
  return translation != nullptr ? translation : message;
}

const char* trPlural(const char* singular, const char* plural, unsigned long n) {
  const auto& catalogue = runCatalogue();
  const char* translation = catalogue ? catalogue->findPlural(singular, n) : nullptr;
  if (translation != nullptr) return translation;
  return n == 1 ? singular : plural;
}

void setUpMessages(const std::string& locale_root) {
  auto& catalogue = runCatalogue();
  catalogue.reset();
  const LocaleVariables variables{variable("LC_ALL"), variable("LC_MESSAGES"), variable("LANG"),
                                  variable("LANGUAGE")};
  // The root is UTF-8, as every path the program holds.
  const std::filesystem::path root(
      std::u8string(reinterpret_cast<const char8_t*>(locale_root.data()), locale_root.size()));
  for (const std::string& language : catalogueLanguages(variables, windowsDisplayLanguage())) {
    catalogue =
        MoCatalogue::fromFile(root / language / "LC_MESSAGES" / (std::string(kTextDomain) + ".mo"));
    if (catalogue) return;
  }
}

}  // namespace nopeustesti
