#pragma once

#include <exception>
#include <string>
#include <utility>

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
  // Old editors end a text with a byte 26 (Ctrl-Z). One with more records behind it comes from
  // joining two files: it is damage, and taking it for the end would lose those records.
  EndMarkWithDataBehind,
  FileSizeLimit,       // a write beyond the largest file this process or file system allows
  TemporaryFileHeld,   // a save of another results file in the folder kept the temporary file
  ReadOnlyFileSystem,  // the file system is mounted read-only: no permission would help
  QuotaExceeded,       // the user's disk quota is used up, with room on the disk for others
};

// Short English name of a failure kind, for the message of a failure nothing handles; marked
// for the catalogue, so that the command line can give it in the user's language with tr().
const char* failureName(FailureKind kind);

// A console or file operation that fails throws this; the screen or mode that can go on
// catches it, and Program::run any that none catches (text/result.h gives the whole error
// policy). Whatever the operation had done stays done.
class Failure : public std::exception {
 public:
  // path: the file the failure met, where the operation knows it; line: the line of the file
  // being read at which it met it (from 1), where that matters.
  // Without a path the failure builds no string at the throw, so that the checks of the
  // console's drawing and numbers keep out of the measured code's way.
  explicit Failure(FailureKind kind) : kind_(kind) {}
  explicit Failure(FailureKind kind, std::string path, long line = 0)
      : kind_(kind), path_(std::move(path)), line_(line) {}
  FailureKind kind() const { return kind_; }
  const std::string& path() const { return path_; }
  long line() const { return line_; }
  const char* what() const noexcept override { return failureName(kind_); }

 private:
  FailureKind kind_;
  std::string path_;
  long line_ = 0;
};

// The failure for a message in the user's language: its kind, with the line where the kind
// needs it ("a byte 26 at line 13 with records behind it").
std::string failureReason(const Failure& failure);

}  // namespace nopeustesti
