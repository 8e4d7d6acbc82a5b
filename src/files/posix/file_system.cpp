/*
 * Wraps the POSIX calls that open, read, write, sync and close files. Opens, reads and writes
 * interrupted by a signal are started again. The opens and reads leave their error in errno, while
 * the writing, syncing and reporting close return the error number, or 0 on success.
 */
#include "files/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "files/posix/descriptors.h"

namespace nopeustesti {

int openRetrying(const char* path, int flags, int mode) {
  int fd;
  do {
    fd = ::open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

int openAtRetrying(int folder_fd, const char* name, int flags, int mode) {
  int fd;
  do {
    fd = ::openat(folder_fd, name, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Keeps errno across the close, so that a caller can still read the error of an earlier failed
// call.
void FileHandle::closeKeepingError(Native native) {
  const int saved_errno = errno;
  ::close(static_cast<int>(native));
  errno = saved_errno;
}

// O_NONBLOCK keeps the open of a FIFO with no writer from hanging; makeWaiting clears the flag
// afterwards.
FileHandle openToRead(const std::string& path) {
  return FileHandle(openRetrying(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
}

FileHandle openToWrite(const std::string& path) {
  return FileHandle(openRetrying(
      path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
}

std::optional<FileStatus> statusOf(const FileHandle& file) {
  struct stat status;
  if (::fstat(descriptorOf(file), &status) != 0) return std::nullopt;
  return FileStatus{S_ISREG(status.st_mode), static_cast<std::uint64_t>(status.st_size)};
}

int makeWaiting(const FileHandle& file) {
  const int fd = descriptorOf(file);
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return errno;
  return 0;
}

// May give fewer bytes than asked: 0 is the end of the file, -1 a failure.
std::ptrdiff_t readSome(const FileHandle& file, char* into, std::size_t size) {
  ssize_t count;
  do {
    count = ::read(descriptorOf(file), into, size);
  } while (count < 0 && errno == EINTR);
  return count;
}

// Leaves the descriptor's own position unmoved, unlike readSome.
std::ptrdiff_t readAt(const FileHandle& file, char* into, std::size_t size, std::uint64_t offset) {
  ssize_t count;
  do {
    count = ::pread(descriptorOf(file), into, size, static_cast<off_t>(offset));
  } while (count < 0 && errno == EINTR);
  return count;
}

int writeAll(const FileHandle& file, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(descriptorOf(file), data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (written == 0) return ENOSPC;
    // A short write goes on from where it stopped: 4 of 10 bytes written leaves 6.
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return 0;
}

int syncToDisk(const FileHandle& file) {
  return ::fsync(descriptorOf(file)) == 0 ? 0 : errno;
}

int closeReporting(FileHandle file) {
  // After EINTR the descriptor is closed all the same on this system, so it is not retried.
  if (::close(static_cast<int>(file.release())) != 0 && errno != EINTR) return errno;
  return 0;
}

// Looks at a link itself, not its target; a failed look-up gives false.
bool ownedByAnotherUser(const std::string& path) {
  struct stat status;
  return ::lstat(path.c_str(), &status) == 0 && status.st_uid != ::geteuid();
}

}  // namespace nopeustesti
