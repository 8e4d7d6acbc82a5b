/*
 * Replaces a file in one step by filling a temporary one and renaming it over the target. The
 * order matters: the content is flushed, synced and closed before the rename, and the first
 * failure met is the one reported.
 */
#include "cli/export_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "console/paths.h"
#include "console/system_errors.h"

namespace nopeustesti {

bool writeFileWhole(const std::string& path, const std::function<void(std::FILE*)>& write,
                    std::string* error) {
  const std::size_t slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // The temporary file goes into the target's own folder because rename cannot cross file systems.
  const std::string folder = parentDirectoryOf(path);
  std::string pattern = joinedPath(folder, "." + name + ".XXXXXX");
  // mkstemp writes the name it chose into its argument, hence the writable copy ending in a null
  // byte.
  std::vector<char> temporary(pattern.begin(), pattern.end());
  temporary.push_back('\0');
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) {
    *error = std::strerror(errno);
    return false;
  }
  // mkstemp makes the file 0600; an export is for others to read, as the umask allows.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  static_cast<void>(::fchmod(fd, 0666 & ~mask));
  std::FILE* file = ::fdopen(fd, "w");
  if (file == nullptr) {
    *error = std::strerror(errno);
    ::close(fd);
    ::unlink(temporary.data());
    return false;
  }
  write(file);
  // ferror tells that a write failed but not why, so EIO stands for it.
  int failure = std::ferror(file) ? EIO : 0;
  if (std::fflush(file) != 0 && failure == 0) failure = errno;
  if (::fsync(::fileno(file)) != 0 && failure == 0 && errno != EINVAL) failure = errno;
  if (std::fclose(file) != 0 && failure == 0) failure = errno;
  if (failure == 0 && ::rename(temporary.data(), path.c_str()) != 0) failure = errno;
  if (failure != 0) {
    *error = std::strerror(failure);
    ::unlink(temporary.data());
    return false;
  }
  return true;
}

}  // namespace nopeustesti
