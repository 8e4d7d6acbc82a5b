#include <shlobj.h>
#include <windows.h>

#include <direct.h>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "launch/results_folder.h"
#include "text/messages.h"
#include "text/wide_text.h"

namespace nopeustesti {

std::optional<std::string> dataHomeOfThisSystem() {
  if (const wchar_t* given = ::_wgetenv(L"LOCALAPPDATA")) {
    return windowsDataHomeFolder(utf8FromWide(given).c_str());
  }
  // Not set at all: the account's own, as the system keeps it.
  wchar_t folder[MAX_PATH] = {};
  if (::SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder) !=
      S_OK) {
    return std::nullopt;
  }
  return windowsDataHomeFolder(utf8FromWide(folder).c_str());
}

const char* noDataHomeMessage() {
  return tr("cannot find the folder for --data-home: LOCALAPPDATA must be an absolute path");
}

Result<void> enterResultsFolder(const std::string& folder) {
  // Through the wide calls: the folder is UTF-8, the narrow ones speak the code page.
  const std::wstring wide = wideFromUtf8(folder);
  std::error_code created;
  if (!folder.empty()) std::filesystem::create_directories(std::filesystem::path(wide), created);
  if (created) {
    return Problem{formatted(tr("cannot create the folder '%s': %s"), folder.c_str(),
                             created.message().c_str())};
  }
  if (::_wchdir(wide.c_str()) != 0) {
    return Problem{
        formatted(tr("cannot enter the folder '%s': %s"), folder.c_str(), std::strerror(errno))};
  }
  return {};
}

}  // namespace nopeustesti
