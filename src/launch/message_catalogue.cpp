/*
 * Settles two start-up questions from the process's surroundings: which folder holds the
 * translations, and whether the environment gives the window a display to open on.
 */
#include "launch/message_catalogue.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "console/messages.h"

#ifndef NOPEUSTESTI_LOCALEDIR
#error "NOPEUSTESTI_LOCALEDIR comes from the installation folders in CMakeLists.txt"
#endif

namespace nopeustesti {

namespace {

bool given(const char* name) {
  const char* value = std::getenv(name);
  // A variable set to nothing counts as not given, so an empty DISPLAY is treated like an unset
  // one.
  return value != nullptr && value[0] != '\0';
}

}  // namespace

std::string catalogueRoot() {
  std::error_code error;
  // The link holds the program's full path, so the current directory does not matter:
  // /opt/x/nopeustesti makes /opt/x/locale the candidate.
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    const std::filesystem::path beside = program.parent_path() / "locale";
    if (std::filesystem::is_directory(beside, error)) return beside.string();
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
