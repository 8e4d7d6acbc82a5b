/*
 * Maps each failure kind to a short lower-case English phrase through a single switch. The phrases
 * are not passed through translation.
 */
#include "console/failure.h"

namespace nopeustesti {

// The result points to a string literal, so it stays valid for the whole run and the caller must
// not free it.
const char* failureName(FailureKind kind) {
  // With no default label, compilers that check enum switches can warn when a new kind has no case
  // here.
  switch (kind) {
    case FailureKind::InvalidArgument:
      return "invalid argument";
    case FailureKind::Overflow:
      return "overflow";
    case FailureKind::DivisionByZero:
      return "division by zero";
    case FailureKind::BadChannel:
      return "bad channel";
    case FailureKind::FileNotFound:
      return "file not found";
    case FailureKind::ChannelAlreadyOpen:
      return "channel already open";
    case FailureKind::EndOfFile:
      return "end of file";
    case FailureKind::NameExists:
      return "name exists";
    case FailureKind::RenameAcrossDrives:
      return "rename across drives";
    case FailureKind::DiskFull:
      return "disk full";
    case FailureKind::AccessRefused:
      return "access refused";
    case FailureKind::PathNotFound:
      return "path not found";
    case FailureKind::BadFileName:
      return "bad file name";
    case FailureKind::TooManyFiles:
      return "too many files";
    case FailureKind::DiskNotReady:
      return "disk not ready";
    case FailureKind::DeviceError:
      return "device error";
    case FailureKind::ItemTooLong:
      return "item too long";
    case FailureKind::FileLocked:
      return "file locked by another save";
    case FailureKind::HardLinked:
      return "file has other hard links";
    case FailureKind::NotRegularFile:
      return "not a regular file";
    case FailureKind::WaitAbandoned:
      return "the wait for another save was ended";
  }
  // Reached only by a value that matches no case, so the caller gets a printable string rather
  // than a null pointer.
  return "unknown failure";
}

}  // namespace nopeustesti
