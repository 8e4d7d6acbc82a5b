#include "files/system_errors.h"

#include <sys/stat.h>

#include <cerrno>

#include "files/paths.h"

namespace nopeustesti {

FailureKind failureKindOf(int error) {
  switch (error) {
    case ENOENT:
      return FailureKind::FileNotFound;
    case ENOTDIR:
      return FailureKind::PathNotFound;
    case EACCES:
    case EPERM:
    case ELOOP:  // a symbolic link where a file is to be written: never followed
    case ETXTBSY:
    case EBUSY:
      return FailureKind::AccessRefused;
    case EROFS:
      return FailureKind::ReadOnlyFileSystem;
    case ENOSPC:
      return FailureKind::DiskFull;
    case EDQUOT:
      return FailureKind::QuotaExceeded;
    // Also what a write past RLIMIT_FSIZE returns, SIGXFSZ being ignored.
    case EFBIG:
      return FailureKind::FileSizeLimit;
    case EMFILE:
    case ENFILE:
      return FailureKind::TooManyFiles;
    case ENAMETOOLONG:
    case EILSEQ:
      return FailureKind::BadFileName;
    case EXDEV:
      return FailureKind::RenameAcrossDrives;
    case EEXIST:
    case ENOTEMPTY:
      return FailureKind::NameExists;
    case EISDIR:
      return FailureKind::NotRegularFile;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return FailureKind::DiskNotReady;
    default:
      return FailureKind::DeviceError;
  }
}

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
