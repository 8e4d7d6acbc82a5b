/*
 * Tells what stands at a path from its status alone, without opening it, so a FIFO cannot block
 * the caller, and converts names to and from system paths unchanged.
 */
#include "files/file_kinds.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "text/messages.h"

namespace nopeustesti {

std::optional<std::string> whyNoFileToRead(const std::string& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return std::string(std::strerror(errno));
  // The link itself was looked at first, which tells a dangling link from a missing name; this
  // second call overwrites status with the target's, which the checks below judge.
  if (S_ISLNK(status.st_mode) && ::stat(path.c_str(), &status) != 0) {
    if (errno == ENOENT) return std::string(tr("a link that leads nowhere"));
    if (errno == ELOOP) return std::string(tr("a loop of links"));
    return std::string(std::strerror(errno));
  }
  // Folders pass too, so nullopt does not promise a regular file.
  if (S_ISREG(status.st_mode) || S_ISDIR(status.st_mode)) return std::nullopt;
  if (S_ISFIFO(status.st_mode)) return std::string(tr("a FIFO"));
  if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) return std::string(tr("a device"));
  if (S_ISSOCK(status.st_mode)) return std::string(tr("a socket"));
  return std::string(tr("not a regular file"));
}

LookedAt lookAt(const std::string& path) {
  LookedAt looked;
  struct stat status {};
  // Links are followed, so a link and its target give the same identity.
  if (::stat(path.c_str(), &status) != 0) {
    looked.error = errno;
    return looked;
  }
  looked.folder = S_ISDIR(status.st_mode);
  looked.identity = {static_cast<std::uint64_t>(status.st_dev),
                     static_cast<std::uint64_t>(status.st_ino)};
  return looked;
}

std::filesystem::path systemPathOf(const std::string& name) {
  return std::filesystem::path(name);
}

std::string nameOfSystemPath(const std::filesystem::path& path) {
  return path.string();
}

}  // namespace nopeustesti
