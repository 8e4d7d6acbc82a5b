#include "files/whole_output.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "files/posix/descriptors.h"

namespace nopeustesti {

namespace {

constexpr std::size_t kSuffixLength = 6;
constexpr int kTemporaryNameTries = 100;
constexpr std::size_t kLongestNameFallback = 255;

// Writes, puts on the disk and closes: 0, or the error number of the first failure. A full
// disk may show only at the sync or the close (delayed allocation, a network file system), and
// is told then as what it is.
int writtenSyncedAndClosed(FileHandle file, std::string_view bytes) {
  int failure = writeAll(file, bytes.data(), bytes.size());
  // A FIFO or a terminal cannot be synced (EINVAL), and needs not be.
  if (failure == 0) {
    if (const int error = syncToDisk(file); error != EINVAL) failure = error;
  }
  const int closed = closeReporting(std::move(file));
  return failure != 0 ? failure : closed;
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

std::size_t longestNameIn(const FileHandle& folder) {
  const long longest = ::fpathconf(descriptorOf(folder), _PC_NAME_MAX);
  return longest > 0 ? static_cast<std::size_t>(longest) : kLongestNameFallback;
}

// Removes the temporary file, if the name still leads to the file this write made.
void removeTemporary(const FileHandle& folder, const std::string& name, const FileIdentity& made) {
  if (identityAt(folder, name) == made) ::unlinkat(descriptorOf(folder), name.c_str(), 0);
}

}  // namespace

OutputWritten OutputWriter::replaceInFolder(const OutputTarget& target, const GuardedFile& guarded,
                                            std::string_view bytes) {
  OutputWritten outcome{target.kind()};
  const FileHandle& folder = target.folder_;
  const std::size_t longest = longestNameIn(folder);
  std::string temporary;
  FileHandle fd;
  for (int tries = 0; !fd.valid(); ++tries) {
    temporary = temporaryNameFor(target.name_, randomSuffix(), longest);
    // Made with the umask's mode, as a shell's redirection makes a file: an export is for
    // others to read.
    fd.reset(openAtRetrying(descriptorOf(folder), temporary.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid() && (errno != EEXIST || tries == kTemporaryNameTries)) {
      outcome.error = errno;
      return outcome;
    }
  }
  const std::optional<FileIdentity> made = identityOfOpenFile(fd);
  if (!made) {
    outcome.error = errno;
    ::unlinkat(descriptorOf(folder), temporary.c_str(), 0);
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
  if (::renameat(descriptorOf(folder), temporary.c_str(), descriptorOf(folder),
                 target.name_.c_str()) != 0) {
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
  FileHandle fd(openAtRetrying(descriptorOf(target.folder_), target.name_.c_str(), flags));
  if (!fd.valid()) {
    outcome.error = errno;
    return outcome;
  }
  const std::optional<FileIdentity> opened = identityOfOpenFile(fd);
  const std::optional<FilePlace> place = target.through_kernel_ ? std::nullopt : target.place();
  outcome.refused = guarded.matchOf(place, opened);
  if (outcome.refused != GuardedMatch::None) return outcome;
  outcome.error = writtenSyncedAndClosed(std::move(fd), bytes);
  return outcome;
}

}  // namespace nopeustesti
