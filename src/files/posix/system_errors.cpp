#include "files/system_errors.h"

#include <sys/stat.h>

#include <cerrno>

#include "files/paths.h"

namespace nopeustesti {

const int kQuotaExceededError = EDQUOT;
const int kNoMediumError = ENOMEDIUM;

namespace {

FailureKind kindOfMissing(const std::string& path) {
  struct stat status;
  if (::stat(parentFolderOf(path).c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
    return FailureKind::PathNotFound;
  }
  return FailureKind::FileNotFound;
}

}  // namespace

FailureKind failureKindOnPath(int error, const std::string& path) {
  if (error == ENOENT) return kindOfMissing(path);
  // The open of a socket, or of a FIFO with nobody at its other end, says "no such device":
  // the true reason is that the name is no file.
  struct stat status;
  if ((error == ENXIO || error == ENODEV) && ::stat(path.c_str(), &status) == 0 &&
      !S_ISREG(status.st_mode)) {
    return FailureKind::NotRegularFile;
  }
  return failureKindOf(error);
}

void failOnPath(int error, const std::string& path) {
  throw Failure(failureKindOnPath(error, path), path);
}

void failRename(int error, const std::string& old_path, const std::string& new_path) {
  if (error == ENOENT) {
    struct stat status;
    if (::lstat(old_path.c_str(), &status) != 0) {
      throw Failure(kindOfMissing(old_path), old_path);
    }
    throw Failure(kindOfMissing(new_path), new_path);
  }
  throw Failure(failureKindOf(error));
}

}  // namespace nopeustesti
