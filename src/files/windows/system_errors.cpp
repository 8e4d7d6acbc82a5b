/*
 * Turns error numbers into thrown failures that carry the path at fault. ENOTDIR stands here for a
 * missing folder as well as for a file in a folder's place, so it is treated as ENOENT is, and the
 * folder is looked up anew to choose the kind of failure.
 */
#include "files/system_errors.h"

#include <cerrno>

#include "files/windows/win32.h"

namespace nopeustesti {

// The C library of Windows has neither; numbers beyond any it uses.
const int kQuotaExceededError = 2001;
const int kNoMediumError = 2002;

namespace {

DWORD attributesOf(const std::string& path) {
  const std::optional<std::wstring> wide = widePath(path);
  // A path that cannot be made wide counts as missing, like one Windows does not find.
  return wide ? GetFileAttributesW(wide->c_str()) : INVALID_FILE_ATTRIBUTES;
}

FailureKind kindOfMissing(const std::string& path) {
  const DWORD folder = attributesOf(folderPartOf(path));
  if (folder == INVALID_FILE_ATTRIBUTES || (folder & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return FailureKind::PathNotFound;
  }
  return FailureKind::FileNotFound;
}

}  // namespace

FailureKind failureKindOnPath(int error, const std::string& path) {
  if (error == ENOENT || error == ENOTDIR) return kindOfMissing(path);
  return failureKindOf(error);
}

void failOnPath(int error, const std::string& path) {
  throw Failure(failureKindOnPath(error, path), path);
}

void failRename(int error, const std::string& old_path, const std::string& new_path) {
  if (error == ENOENT || error == ENOTDIR) {
    // The old path is asked first; the new one is blamed only when the old one still has
    // attributes.
    if (attributesOf(old_path) == INVALID_FILE_ATTRIBUTES) {
      throw Failure(kindOfMissing(old_path), old_path);
    }
    throw Failure(kindOfMissing(new_path), new_path);
  }
  throw Failure(failureKindOf(error));
}

}  // namespace nopeustesti
