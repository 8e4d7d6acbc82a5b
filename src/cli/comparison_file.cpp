/*
 * Puts a file in place whole: the bytes go to a new temporary file in the target's folder, which
 * is then renamed over the target, so a reader sees the old contents or the new. An error comes
 * back as text, success as nullopt.
 */
#include "cli/comparison_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "console/system_errors.h"
#include "console/unique_fd.h"

namespace nopeustesti {

namespace {

std::optional<std::string> failure() {
  return std::string(std::strerror(errno));
}

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    // A write may take only part of the bytes; the rest goes in the next round.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

std::optional<std::string> writeFileByRename(const std::string& path, std::string_view bytes) {
  const std::filesystem::path target(path);
  const std::string folder = parentDirectoryOf(path);
  // A name no other writer holds: O_EXCL refuses one that exists, and the next number is tried.
  std::string temporary;
  UniqueFd fd;
  for (int attempt = 0; !fd.valid(); ++attempt) {
    temporary =
        (target.parent_path() / ("." + target.filename().string() + "." +
                                 std::to_string(::getpid()) + "." + std::to_string(attempt)))
            .string();
    fd.reset(openRetrying(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    // Only a name already taken is worth another try, up to 101 in all.
    if (!fd.valid() && (errno != EEXIST || attempt == 100)) return failure();
  }
  // The order counts: the bytes must be on disk before the rename shows them.
  if (!writeAll(fd.get(), bytes) || ::fsync(fd.get()) != 0 || ::close(fd.release()) != 0 ||
      ::rename(temporary.c_str(), path.c_str()) != 0) {
    // Saved first, as unlink may overwrite errno.
    const int error = errno;
    ::unlink(temporary.c_str());
    return std::string(std::strerror(error));
  }
  // The rename itself lasts once the folder is on disk.
  const UniqueFd folder_fd(openRetrying(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder_fd.valid()) ::fsync(folder_fd.get());
  return std::nullopt;
}

}  // namespace nopeustesti
