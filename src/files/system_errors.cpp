#include "files/system_errors.h"

#include <cerrno>

namespace nopeustesti {

FailureKind failureKindOf(int error) {
  // Numbers that only some systems have, and so no case label can name everywhere.
  if (error == kQuotaExceededError) return FailureKind::QuotaExceeded;
  if (error == kNoMediumError) return FailureKind::DiskNotReady;
  switch (error) {
    case ENOENT:
      return FailureKind::FileNotFound;
    case ENOTDIR:
      return FailureKind::PathNotFound;
    case EACCES:
    case EPERM:
    case ELOOP:  // a link where a file is to be written: never followed
    case ETXTBSY:
    case EBUSY:
      return FailureKind::AccessRefused;
    case EROFS:
      return FailureKind::ReadOnlyFileSystem;
    case ENOSPC:
      return FailureKind::DiskFull;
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
      return FailureKind::DiskNotReady;
    default:
      return FailureKind::DeviceError;
  }
}

}  // namespace nopeustesti
