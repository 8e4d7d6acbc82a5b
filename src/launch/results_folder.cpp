/*
 * Builds the --data-home path purely from the values its callers pass in, passing over one that is
 * null, empty or not absolute.
 */
#include "launch/results_folder.h"
#include <cctype>

namespace nopeustesti {

namespace {

bool givenAndAbsolute(const char* path) {
  return path != nullptr && path[0] == '/';
}

bool separator(char c) {
  return c == '\\' || c == '/';
}

// A drive's path ("C:\..."), or a share's or the system's own ("\\server\...", "\\?\...").
bool givenAndAbsoluteOnWindows(const char* path) {
  if (path == nullptr) return false;
  // Each test stops at the first mismatch, so a shorter string such as "C:" is not read past its
  // NUL.
  if (std::isalpha(static_cast<unsigned char>(path[0])) != 0 && path[1] == ':' &&
      separator(path[2])) {
    return true;
  }
  return separator(path[0]) && separator(path[1]) && path[2] != '\0';
}

}  // namespace

std::optional<std::string> dataHomeFolder(const char* xdg_data_home, const char* home) {
  if (givenAndAbsolute(xdg_data_home)) return std::string{xdg_data_home} + "/nopeustesti";
  if (givenAndAbsolute(home)) return std::string{home} + "/.local/share/nopeustesti";
  return std::nullopt;
}

std::optional<std::string> windowsDataHomeFolder(const char* local_app_data) {
  if (!givenAndAbsoluteOnWindows(local_app_data)) return std::nullopt;
  std::string folder = local_app_data;
  // "C:\" keeps its one separator and gives "C:\nopeustesti"; back() has a character, since the
  // check above passes only three or more.
  if (!separator(folder.back())) folder += '\\';
  return folder + "nopeustesti";
}

}  // namespace nopeustesti
