/*
 * Puts failures into words in two steps. failureName maps a kind to a fixed English text, which
 * Failure::what() also returns, and failureReason passes that text through tr for the user's
 * language, adding a line number for the one kind that uses it.
 */
#include "text/failure.h"

#include "text/messages.h"

namespace nopeustesti {

// The switch has no default label, so a compiler that checks enum switches can point out a new
// kind left without a name.
const char* failureName(FailureKind kind) {
  switch (kind) {
    case FailureKind::InvalidArgument:
      return N_("invalid argument");
    case FailureKind::Overflow:
      return N_("overflow");
    case FailureKind::DivisionByZero:
      return N_("division by zero");
    case FailureKind::BadChannel:
      return N_("bad channel");
    case FailureKind::FileNotFound:
      return N_("file not found");
    case FailureKind::ChannelAlreadyOpen:
      return N_("channel already open");
    case FailureKind::EndOfFile:
      return N_("end of file");
    case FailureKind::NameExists:
      return N_("name exists");
    case FailureKind::RenameAcrossDrives:
      return N_("rename across drives");
    case FailureKind::DiskFull:
      return N_("disk full");
    case FailureKind::AccessRefused:
      return N_("access refused");
    case FailureKind::PathNotFound:
      return N_("path not found");
    case FailureKind::BadFileName:
      return N_("bad file name");
    case FailureKind::TooManyFiles:
      return N_("too many files");
    case FailureKind::DiskNotReady:
      return N_("disk not ready");
    case FailureKind::DeviceError:
      return N_("device error");
    case FailureKind::ItemTooLong:
      return N_("item too long");
    case FailureKind::FileLocked:
      return N_("file locked by another save");
    case FailureKind::HardLinked:
      return N_("file has other hard links");
    case FailureKind::NotRegularFile:
      return N_("not a regular file");
    case FailureKind::WaitAbandoned:
      return N_("the wait for another save was ended");
    case FailureKind::EndMarkWithDataBehind:
      return N_("byte 26 with records behind it");
    case FailureKind::FileSizeLimit:
      return N_("file size limit exceeded");
    case FailureKind::TemporaryFileHeld:
      return N_("locked by a save of another file in this folder");
    case FailureKind::ReadOnlyFileSystem:
      return N_("read-only file system");
    case FailureKind::QuotaExceeded:
      return N_("disk quota exceeded");
  }
  // Reached only by a value that matches no enumerator, such as a cast integer.
  return N_("unknown failure");
}

std::string failureReason(const Failure& failure) {
  if (failure.kind() == FailureKind::EndMarkWithDataBehind && failure.line() > 0) {
    // A translation must keep the %ld, since line() is a long.
    return formatted(tr("a byte 26 at line %ld with records behind it"), failure.line());
  }
  // The English name is the lookup key, so rewording it in failureName needs the same change in
  // the catalogue.
  return tr(failure.what());
}

}  // namespace nopeustesti
