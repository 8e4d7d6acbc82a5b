#include "report/export_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "console/paths.h"
#include "console/system_errors.h"
#include "report/export_target.h"

namespace nopeustesti {

namespace {

// Writes into the open file and closes it: 0, or the error number of the first failure.
int writtenAndClosed(std::FILE* file, const std::function<void(std::FILE*)>& write) {
  write(file);
  int failure = std::ferror(file) ? EIO : 0;
  if (std::fflush(file) != 0 && failure == 0) failure = errno;
  // A FIFO or a terminal cannot be synced (EINVAL), and needs not be.
  if (::fsync(::fileno(file)) != 0 && failure == 0 && errno != EINVAL) failure = errno;
  if (std::fclose(file) != 0 && failure == 0) failure = errno;
  return failure;
}

// Never O_CREAT: what is not there any more is not made a file here. O_APPEND puts an export
// sent to /dev/stdout after the report when standard output is a file.
bool writeInto(const std::string& path, const std::function<void(std::FILE*)>& write,
               std::string* error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_APPEND | O_CLOEXEC);
  if (fd < 0) {
    *error = std::strerror(errno);
    return false;
  }
  std::FILE* file = ::fdopen(fd, "a");
  if (file == nullptr) {
    *error = std::strerror(errno);
    ::close(fd);
    return false;
  }
  if (const int failure = writtenAndClosed(file, write)) {
    *error = std::strerror(failure);
    return false;
  }
  return true;
}

bool replaceWhole(const std::string& path, const std::function<void(std::FILE*)>& write,
                  std::string* error) {
  const std::size_t slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string folder = parentDirectoryOf(path);
  std::string pattern = joinedPath(folder, "." + name + ".XXXXXX");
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
  int failure = writtenAndClosed(file, write);
  if (failure == 0 && ::rename(temporary.data(), path.c_str()) != 0) failure = errno;
  if (failure != 0) {
    *error = std::strerror(failure);
    ::unlink(temporary.data());
    return false;
  }
  return true;
}

}  // namespace

bool writeFileWhole(const std::string& path, const std::function<void(std::FILE*)>& write,
                    std::string* error) {
  const ExportTarget target = exportTargetOf(path);
  switch (target.kind) {
    case ExportTargetKind::NewFile:
    case ExportTargetKind::RegularFile:
      return replaceWhole(target.final_path, write, error);
    case ExportTargetKind::Stream:
      return writeInto(path, write, error);
    case ExportTargetKind::Folder:
    case ExportTargetKind::Socket:
    case ExportTargetKind::BlockDevice:
    case ExportTargetKind::Unreachable:
      break;
  }
  *error = whyNotWritten(target);
  return false;
}

}  // namespace nopeustesti
