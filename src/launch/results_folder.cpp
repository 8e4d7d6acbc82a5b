#include "launch/results_folder.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "text/messages.h"

namespace nopeustesti {

namespace {

bool givenAndAbsolute(const char* path) {
  return path != nullptr && path[0] == '/';
}

}  // namespace

std::optional<std::string> dataHomeFolder(const char* xdg_data_home, const char* home) {
  if (givenAndAbsolute(xdg_data_home)) return std::string{xdg_data_home} + "/nopeustesti";
  if (givenAndAbsolute(home)) return std::string{home} + "/.local/share/nopeustesti";
  return std::nullopt;
}

Result<void> enterResultsFolder(const std::string& folder) {
  std::error_code created;
  if (!folder.empty()) std::filesystem::create_directories(folder, created);
  if (created) {
    return Problem{formatted(tr("cannot create the folder '%s': %s"), folder.c_str(),
                             created.message().c_str())};
  }
  if (chdir(folder.c_str()) != 0) {
    return Problem{
        formatted(tr("cannot enter the folder '%s': %s"), folder.c_str(), std::strerror(errno))};
  }
  return {};
}

}  // namespace nopeustesti
