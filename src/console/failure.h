#pragma once

#include <exception>

namespace nopeustesti {

enum class FailureKind {
  InvalidArgument,
  Overflow,
  DivisionByZero,
  BadChannel,
  FileNotFound,
  ChannelAlreadyOpen,
  EndOfFile,
  NameExists,
  RenameAcrossDrives,
  DiskFull,
  AccessRefused,
  PathNotFound,
  BadFileName,
  TooManyFiles,
  DiskNotReady,
  DeviceError,
  // Beyond the classic kinds: what a file shared by several machines or damaged can bring.
  ItemTooLong,     // an item longer than any the program writes: the file is damaged
  FileLocked,      // another save kept the file locked for longer than a save may wait
  HardLinked,      // the file has other names, which replacing it would part from it
  NotRegularFile,  // a folder, FIFO, device or socket where a file was expected
  WaitAbandoned,   // the user ended the program while a save waited for another one
};

// Short English name of a failure kind, for the message of a failure nothing handles; marked
// for the catalogue, so that the command line can give it in the user's language with tr().
const char* failureName(FailureKind kind);

// A console operation that fails throws this; the stage that set the failure handler catches
// it and resumes where its handler says. Whatever the operation had done stays done.
class Failure : public std::exception {
 public:
  explicit Failure(FailureKind kind) : kind_(kind) {}
  FailureKind kind() const { return kind_; }
  const char* what() const noexcept override { return failureName(kind_); }

 private:
  FailureKind kind_;
};

}  // namespace nopeustesti
