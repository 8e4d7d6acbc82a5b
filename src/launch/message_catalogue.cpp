#include "launch/message_catalogue.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "text/messages.h"

#if !defined(NOPEUSTESTI_LOCALEDIR) || !defined(NOPEUSTESTI_LOCALEDIR_FROM_BINDIR) || \
    !defined(NOPEUSTESTI_LANGUAGES)
#error "NOPEUSTESTI_LOCALEDIR, its way from the program and the languages come from CMakeLists.txt"
#endif

namespace nopeustesti {

namespace {

bool given(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0';
}

}  // namespace

std::vector<std::filesystem::path> catalogueRootsFor(const std::filesystem::path& program_file) {
  const std::filesystem::path folder = program_file.parent_path();
  return {folder / "locale", (folder / NOPEUSTESTI_LOCALEDIR_FROM_BINDIR).lexically_normal(),
          NOPEUSTESTI_LOCALEDIR};
}

bool holdsCatalogue(const std::filesystem::path& root, const std::vector<std::string>& languages) {
  for (const std::string& language : languages) {
    std::error_code error;
    const std::filesystem::path catalogue =
        root / language / "LC_MESSAGES" / (std::string(kTextDomain) + ".mo");
    if (std::filesystem::is_regular_file(catalogue, error)) return true;
  }
  return false;
}

std::string catalogueRoot() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    std::vector<std::string> languages;
    std::istringstream words(NOPEUSTESTI_LANGUAGES);
    for (std::string language; words >> language;) languages.push_back(language);
    for (const std::filesystem::path& root : catalogueRootsFor(program)) {
      if (holdsCatalogue(root, languages)) return root.string();
    }
  }
  return NOPEUSTESTI_LOCALEDIR;
}

std::optional<std::string> missingDisplayMessage() {
  if (given("SDL_VIDEODRIVER") || given("DISPLAY") || given("WAYLAND_DISPLAY")) {
    return std::nullopt;
  }
  return std::string(
      tr("cannot open the window: no display was found (DISPLAY and WAYLAND_DISPLAY are not "
         "set); --measure and --table run without one"));
}

}  // namespace nopeustesti
