#include "files/whole_output.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "files/unique_fd.h"

namespace nopeustesti {

namespace {

constexpr std::size_t kSuffixLength = 6;
constexpr int kTemporaryNameTries = 100;
constexpr std::size_t kLongestNameFallback = 255;

int openAtRetrying(int folder_fd, const char* name, int flags, int mode = 0666) {
  int fd;
  do {
    fd = ::openat(folder_fd, name, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// 0, or the error number of the first write that failed.
int writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

// Writes, puts on the disk and closes: 0, or the error number of the first failure. A full
// disk may show only at the sync or the close (delayed allocation, a network file system), and
// is told then as what it is.
int writtenSyncedAndClosed(UniqueFd fd, std::string_view bytes) {
  int failure = writeAll(fd.get(), bytes);
  // A FIFO or a terminal cannot be synced (EINVAL), and needs not be.
  if (failure == 0 && ::fsync(fd.get()) != 0 && errno != EINVAL) failure = errno;
  // After EINTR the descriptor is closed all the same on this system.
  if (::close(fd.release()) != 0 && failure == 0 && errno != EINTR) failure = errno;
  return failure;
}

std::string randomSuffix() {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char random[kSuffixLength] = {};
  if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    // Without the random source, the process and the clock still part two writers.
    const auto mixed =
        static_cast<unsigned long>(::getpid()) * 2654435761UL ^
        static_cast<unsigned long>(std::chrono::steady_clock::now().time_since_epoch().count());
    for (std::size_t i = 0; i < kSuffixLength; ++i) {
      random[i] = static_cast<unsigned char>(mixed >> (i * 5));
    }
  }
  std::string suffix;
  for (const unsigned char byte : random) suffix += kLetters[byte % (sizeof kLetters - 1)];
  return suffix;
}

std::size_t longestNameIn(int folder_fd) {
  const long longest = ::fpathconf(folder_fd, _PC_NAME_MAX);
  return longest > 0 ? static_cast<std::size_t>(longest) : kLongestNameFallback;
}

// Removes the temporary file, if the name still leads to the file this write made.
void removeTemporary(int folder_fd, const std::string& name, const FileIdentity& made) {
  if (identityAt(folder_fd, name) == made) ::unlinkat(folder_fd, name.c_str(), 0);
}

}  // namespace

// The writer's steps, which work in the target's held folder.
struct OutputWriter {
  static OutputWritten replaceInFolder(const OutputTarget& target, const GuardedFile& guarded,
                                       std::string_view bytes);
  static OutputWritten writeIntoStream(const OutputTarget& target, const GuardedFile& guarded,
                                       std::string_view bytes);
};

OutputWritten OutputWriter::replaceInFolder(const OutputTarget& target, const GuardedFile& guarded,
                                            std::string_view bytes) {
  OutputWritten outcome{target.kind()};
  const int folder = target.folder_.get();
  const std::size_t longest = longestNameIn(folder);
  std::string temporary;
  UniqueFd fd;
  for (int tries = 0; !fd.valid(); ++tries) {
    temporary = temporaryNameFor(target.name_, randomSuffix(), longest);
    // Made with the umask's mode, as a shell's redirection makes a file: an export is for
    // others to read.
    fd.reset(openAtRetrying(folder, temporary.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid() && (errno != EEXIST || tries == kTemporaryNameTries)) {
      outcome.error = errno;
      return outcome;
    }
  }
  const std::optional<FileIdentity> made = identityOfOpenFile(fd.get());
  if (!made) {
    outcome.error = errno;
    ::unlinkat(folder, temporary.c_str(), 0);
    return outcome;
  }
  outcome.error = writtenSyncedAndClosed(std::move(fd), bytes);
  if (outcome.error == 0) {
    // The name as it stands now, right before it is replaced: a hard link of the guarded file
    // put there since the look-up is not replaced either.
    outcome.refused = guarded.matchOf(target.place(), identityAt(folder, target.name_));
    if (outcome.refused == GuardedMatch::None && identityAt(folder, temporary) != made) {
      outcome.error = EEXIST;  // another program took the temporary name: its file stays
      return outcome;
    }
  }
  if (outcome.error != 0 || outcome.refused != GuardedMatch::None) {
    removeTemporary(folder, temporary, *made);
    return outcome;
  }
  if (::renameat(folder, temporary.c_str(), folder, target.name_.c_str()) != 0) {
    outcome.error = errno;
    removeTemporary(folder, temporary, *made);
  }
  return outcome;
}

// Never O_CREAT: what is not there any more is not made a file here. O_APPEND puts an output
// sent to /dev/stdout after the report when standard output is a file.
OutputWritten OutputWriter::writeIntoStream(const OutputTarget& target, const GuardedFile& guarded,
                                            std::string_view bytes) {
  OutputWritten outcome{target.kind()};
  const int flags =
      O_WRONLY | O_NOCTTY | O_APPEND | O_CLOEXEC | (target.through_kernel_ ? 0 : O_NOFOLLOW);
  UniqueFd fd(openAtRetrying(target.folder_.get(), target.name_.c_str(), flags));
  if (!fd.valid()) {
    outcome.error = errno;
    return outcome;
  }
  const std::optional<FileIdentity> opened = identityOfOpenFile(fd.get());
  const std::optional<FilePlace> place = target.through_kernel_ ? std::nullopt : target.place();
  outcome.refused = guarded.matchOf(place, opened);
  if (outcome.refused != GuardedMatch::None) return outcome;
  outcome.error = writtenSyncedAndClosed(std::move(fd), bytes);
  return outcome;
}

std::string temporaryNameFor(const std::string& name, std::string_view suffix,
                             std::size_t longest_name) {
  const std::size_t frame = 2 + suffix.size();  // the leading dot and the dot before the suffix
  std::size_t kept = name.size();
  if (longest_name > frame && kept > longest_name - frame) {
    kept = longest_name - frame;
    // Not in the middle of a character: its continuation bytes go with it.
    while (kept > 0 && (static_cast<unsigned char>(name[kept]) & 0xC0) == 0x80) --kept;
  }
  std::string temporary = ".";
  temporary.append(name, 0, kept);
  temporary += '.';
  temporary += suffix;
  return temporary;
}

OutputWritten writeOutputWhole(const std::string& path, const GuardedFile& guarded,
                               std::string_view bytes) {
  const OutputTarget target = lookUpOutputTarget(path);
  OutputWritten outcome{target.kind()};
  outcome.error = target.error();
  switch (target.kind()) {
    case OutputKind::NewFile:
    case OutputKind::RegularFile:
      outcome.refused = guarded.matchOf(target);
      if (outcome.refused != GuardedMatch::None) return outcome;
      return OutputWriter::replaceInFolder(target, guarded, bytes);
    case OutputKind::Stream:
      outcome.refused = guarded.matchOf(target);
      if (outcome.refused != GuardedMatch::None) return outcome;
      return OutputWriter::writeIntoStream(target, guarded, bytes);
    case OutputKind::Folder:
    case OutputKind::Socket:
    case OutputKind::BlockDevice:
    case OutputKind::Unreachable:
      break;
  }
  return outcome;
}

}  // namespace nopeustesti
