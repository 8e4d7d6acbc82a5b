/*
 * Picks the folder that translations are loaded from. The running program's path gives three
 * candidate roots, each is probed for a catalogue file of one of the build's languages, and the
 * first that has one wins. When the path is unknown or no root matches, the compiled-in folder is
 * returned unchecked.
 */
#include "launch/message_catalogue.h"

#include <filesystem>
#include <sstream>
#include <system_error>

#include "text/messages.h"

#if !defined(NOPEUSTESTI_LOCALEDIR) || !defined(NOPEUSTESTI_LOCALEDIR_FROM_BINDIR) || \
    !defined(NOPEUSTESTI_LANGUAGES)
#error "NOPEUSTESTI_LOCALEDIR, its way from the program and the languages come from CMakeLists.txt"
#endif

namespace nopeustesti {

std::vector<std::filesystem::path> catalogueRootsFor(const std::filesystem::path& program_file) {
  const std::filesystem::path folder = program_file.parent_path();
  // From /opt/x/bin with the way ../share/locale, the second root becomes /opt/x/share/locale. The
  // path is tidied as text alone, so the folder need not exist.
  return {folder / "locale", (folder / NOPEUSTESTI_LOCALEDIR_FROM_BINDIR).lexically_normal(),
          NOPEUSTESTI_LOCALEDIR};
}

bool holdsCatalogue(const std::filesystem::path& root, const std::vector<std::string>& languages) {
  for (const std::string& language : languages) {
    std::error_code error;
    const std::filesystem::path catalogue =
        root / language / "LC_MESSAGES" / (std::string(kTextDomain) + ".mo");
    // With the error code passed in, a missing or unreadable folder gives false instead of
    // throwing.
    if (std::filesystem::is_regular_file(catalogue, error)) return true;
  }
  return false;
}

std::string catalogueRoot() {
  const std::filesystem::path program = runningProgramFile();
  if (!program.empty()) {
    std::vector<std::string> languages;
    std::istringstream words(NOPEUSTESTI_LANGUAGES);
    for (std::string language; words >> language;) languages.push_back(language);
    for (const std::filesystem::path& root : catalogueRootsFor(program)) {
      // In UTF-8, as every path of the program is: Windows' narrow form is its code page's.
      if (holdsCatalogue(root, languages)) {
        const std::u8string text = root.u8string();
        return std::string(text.begin(), text.end());
      }
    }
  }
  return NOPEUSTESTI_LOCALEDIR;
}

}  // namespace nopeustesti
