#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace nopeustesti {

// The file layer's seam: what the operating system must give for the program's files. The rest
// of src/files/ is written against it, and so is everything above. One folder implements it for
// one system, chosen by the build: src/files/posix/ here. Besides the calls below, that folder
// implements the system's part of the headers beside this one, each marked there:
// - system_errors.h: kQuotaExceededError, kNoMediumError, failureKindOnPath, failOnPath and
//   failRename (failureKindOf's table is common);
// - file_replacement.h: syncFolderToDisk, finalTargetOf and the whole of FileReplacement, with
//   what it holds (FileReplacement::Held);
// - output_target.h: identityOfOpenFile, identityOfStandardOutput, identityAt,
//   lookUpOutputTarget (with OutputTargetLookUp, a friend of OutputTarget) and GuardedFile's
//   constructor;
// - whole_output.h: the steps of OutputWriter;
// - file_kinds.h: all of it (what a name leads to, and names as std::filesystem takes them).
//
// Error numbers are the C library's (<cerrno>), which every system has: a call that fails
// returns one, or, where it says so, leaves it in errno.

// A file as the system knows it, whatever name leads to it.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// An open file, closed when its owner goes, so that no failure path can leak it: a descriptor
// here, a handle on another system, each of which fits the native number. A close keeps errno
// as it was: a failure reported after the close names the error that caused it.
class FileHandle {
 public:
  using Native = std::intptr_t;
  static constexpr Native kNone = -1;

  FileHandle() = default;
  explicit FileHandle(Native native) : native_(native) {}
  ~FileHandle() { reset(); }
  FileHandle(FileHandle&& other) noexcept : native_(other.release()) {}
  FileHandle& operator=(FileHandle&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  bool valid() const { return native_ != kNone; }
  // The system's own number, for the system's folder alone.
  Native native() const { return native_; }
  // Gives the file up to a new owner.
  Native release() { return std::exchange(native_, kNone); }
  void reset(Native native = kNone) {
    if (native_ != kNone) closeKeepingError(native_);
    native_ = native;
  }

 private:
  static void closeKeepingError(Native native);

  Native native_ = kNone;
};

// The opens return an invalid handle on failure, with the error number in errno. Neither waits:
// a FIFO under the name, with nobody at its other end, does not hold the open up.
FileHandle openToRead(const std::string& path);
// Created, or emptied; never through a symbolic link at the name itself, so that a link planted
// in place of a temporary file cannot make the program overwrite another file.
FileHandle openToWrite(const std::string& path);

// What an open file is; nothing on failure, with the error number in errno.
struct FileStatus {
  bool regular = false;  // a regular file, and not a folder, FIFO, device or socket
  std::uint64_t size = 0;
};
std::optional<FileStatus> statusOf(const FileHandle& file);
// Makes the reads and writes of a file opened without waiting wait again: 0 or the error number.
int makeWaiting(const FileHandle& file);

// Up to size bytes from the file's position on: the count, 0 at its end, or -1 with the error
// number in errno. An interrupted read is tried again.
std::ptrdiff_t readSome(const FileHandle& file, char* into, std::size_t size);
// The same from an offset, leaving the file's position where it is.
std::ptrdiff_t readAt(const FileHandle& file, char* into, std::size_t size, std::uint64_t offset);
// Writes every byte: 0, or the error number of the write that failed (ENOSPC for one that took
// none). An interrupted write is tried again.
int writeAll(const FileHandle& file, const char* data, std::size_t size);
// Has the system put what was written on the disk: 0, or the error number (EINVAL for a file
// that cannot be synced, such as a terminal or a FIFO; EROFS where the system says so of one).
int syncToDisk(const FileHandle& file);
// Closes: 0, or the error number of a close that failed; the file is closed either way.
int closeReporting(FileHandle file);

// Whether the name (not followed if it is a link) belongs to another user than the one this
// program runs as: a file this user may not be able to remove.
bool ownedByAnotherUser(const std::string& path);

}  // namespace nopeustesti
