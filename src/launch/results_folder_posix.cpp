#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "launch/results_folder.h"
#include "text/messages.h"

namespace nopeustesti {

namespace {

// $HOME, or the home folder of the user's account when it is not set at all. An empty HOME is
// kept: it is no home, and the user is told so rather than sent elsewhere.
const char* homeFolder() {
  if (const char* home = std::getenv("HOME")) return home;
  const passwd* account = getpwuid(getuid());
  return account != nullptr ? account->pw_dir : nullptr;
}

}  // namespace

std::optional<std::string> dataHomeOfThisSystem() {
  return dataHomeFolder(std::getenv("XDG_DATA_HOME"), homeFolder());
}

const char* noDataHomeMessage() {
  return tr(
      "cannot find the folder for --data-home: HOME must be an absolute path, or XDG_DATA_HOME "
      "one");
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
