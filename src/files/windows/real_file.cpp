/*
 * Finds the path a rewrite has to work on and gathers the facts of an open file. A path is made
 * wide, then opened without following a link at its name; a second open, which follows, is made
 * for links alone. Failures on a path are thrown through failOnPath, while factsOf answers with an
 * empty result.
 */
#include "files/windows/real_file.h"

#include <cerrno>

#include "files/system_errors.h"

namespace nopeustesti {

std::wstring wideOrFail(const std::string& path) {
  std::optional<std::wstring> wide = widePath(path);
  if (!wide) failOnPath(errno, path);
  return std::move(*wide);
}

std::string realFileOf(const std::string& named_path, bool* named_missing) {
  *named_missing = false;
  const std::wstring wide = wideOrFail(named_path);
  const FileHandle at_name = openPath(wide, FILE_READ_ATTRIBUTES, OPEN_EXISTING, AtLink::Open);
  if (!at_name.valid()) {
    // Only a missing last step comes here: a missing folder on the way arrives as ENOTDIR
    // (errorNumberOf) and fails below.
    if (errno == ENOENT) {
      *named_missing = true;
      return named_path;
    }
    failOnPath(errno, named_path);
  }
  if (!isLink(handleOf(at_name))) return named_path;
  const FileHandle followed = openPath(wide, FILE_READ_ATTRIBUTES, OPEN_EXISTING, AtLink::Follow);
  if (!followed.valid()) failOnPath(errno, named_path);
  std::optional<std::string> final_path = finalPathOf(handleOf(followed));
  if (!final_path) failOnPath(errno, named_path);
  return std::move(*final_path);
}

std::optional<FileFacts> factsOf(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION about;
  // The type is asked first, so a pipe or a console gives nothing.
  if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &about)) {
    return std::nullopt;
  }
  return FileFacts{{about.dwVolumeSerialNumber,
                    (static_cast<std::uint64_t>(about.nFileIndexHigh) << 32) | about.nFileIndexLow},
                   about.dwFileAttributes,
                   about.nNumberOfLinks,
                   (static_cast<std::uint64_t>(about.nFileSizeHigh) << 32) | about.nFileSizeLow};
}

}  // namespace nopeustesti
