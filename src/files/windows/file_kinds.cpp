/*
 * Tells whether a path can be read as a file, and which file or folder it leads to, from
 * attributes and handles closed before each function returns. Names come in as UTF-8 and are
 * widened for the system calls, whose errors are narrowed to a few errno values or a message.
 */
#include "files/file_kinds.h"

#include <windows.h>

#include <cerrno>
#include <cstring>

#include "text/messages.h"
#include "text/wide_text.h"

namespace nopeustesti {

// An empty optional means no objection was found, which holds for a folder too; the data is never
// opened, so a later read can still be refused.
std::optional<std::string> whyNoFileToRead(const std::string& path) {
  const std::wstring wide = wideFromUtf8(path);
  // These are the attributes of the name itself, so a link that leads nowhere still gets past this
  // check.
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = ::GetLastError();
    const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    return std::string(std::strerror(missing ? ENOENT : EACCES));
  }
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    // A link: what it leads to decides, and a link that leads nowhere is told so. Opened for
    // its attributes alone, which never waits on a pipe or a device.
    HANDLE target = ::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (target == INVALID_HANDLE_VALUE) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
        return std::string(tr("a link that leads nowhere"));
      }
      if (error == ERROR_CANT_RESOLVE_FILENAME) return std::string(tr("a loop of links"));
      return std::string(std::strerror(EACCES));
    }
    const DWORD kind = ::GetFileType(target);
    ::CloseHandle(target);
    if (kind != FILE_TYPE_DISK) return std::string(tr("a device"));
    return std::nullopt;
  }
  if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return std::string(tr("a device"));
  return std::nullopt;
}

LookedAt lookAt(const std::string& path) {
  LookedAt looked;
  // The open follows links, so the identity is the target's; FILE_FLAG_BACKUP_SEMANTICS lets it
  // open a folder as well.
  HANDLE file = ::CreateFileW(wideFromUtf8(path).c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    looked.error = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ENOENT : EACCES;
    return looked;
  }
  BY_HANDLE_FILE_INFORMATION information{};
  if (::GetFileInformationByHandle(file, &information) == 0) {
    // The folder flag and the identity keep their defaults here.
    looked.error = EIO;
  } else {
    looked.folder = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // Two paths to one file give the same pair. An index of high part 1 and low part 2 becomes
    // 0x100000002.
    looked.identity = {
        information.dwVolumeSerialNumber,
        (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
  }
  ::CloseHandle(file);
  return looked;
}

// Widened first, since a path built from a narrow string would be read in the system's code page.
std::filesystem::path systemPathOf(const std::string& name) {
  return std::filesystem::path(wideFromUtf8(name));
}

std::string nameOfSystemPath(const std::filesystem::path& path) {
  return utf8FromWide(path.wstring());
}

}  // namespace nopeustesti
