/*
 * Answers from the process's surroundings: the program's path from the /proc link, and whether a
 * display can be expected from three environment variables.
 */
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "launch/message_catalogue.h"
#include "text/messages.h"

namespace nopeustesti {

namespace {

bool given(const char* name) {
  const char* value = std::getenv(name);
  // A variable set to nothing counts as not given, so DISPLAY= alone still brings the message.
  return value != nullptr && value[0] != '\0';
}

}  // namespace

std::filesystem::path runningProgramFile() {
  std::error_code error;
  std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  // Without /proc the read fails, and the empty path sends catalogueRoot to its compiled-in
  // folder.
  return error ? std::filesystem::path() : program;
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
