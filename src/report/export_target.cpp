#include "report/export_target.h"

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "console/messages.h"
#include "console/paths.h"
#include "console/system_errors.h"

namespace nopeustesti {

namespace {

// The kernel's own limit for links in one path.
constexpr int kMaxLinkHops = 40;

ExportTargetKind kindOf(mode_t mode) {
  if (S_ISREG(mode)) return ExportTargetKind::RegularFile;
  if (S_ISDIR(mode)) return ExportTargetKind::Folder;
  if (S_ISSOCK(mode)) return ExportTargetKind::Socket;
  if (S_ISBLK(mode)) return ExportTargetKind::BlockDevice;
  return ExportTargetKind::Stream;  // a FIFO or a character device
}

// A link there names a file open in some process ("pipe:[4711]", "/tmp/x (deleted)", the
// terminal) rather than a place in a folder; only the kernel can follow it.
bool inProcFileSystem(const std::string& folder) {
  struct statfs about {};
  return ::statfs(folder.c_str(), &about) == 0 && about.f_type == PROC_SUPER_MAGIC;
}

}  // namespace

ExportTarget exportTargetOf(const std::string& path) {
  std::string current = path;
  for (int hops = 0;; ++hops) {
    struct stat status;
    if (::lstat(current.c_str(), &status) != 0) {
      // A new name, or the end of a link that leads nowhere: the file is made there, as a
      // shell's redirection makes it. A missing folder on the way fails when it is written.
      if (errno == ENOENT) return {ExportTargetKind::NewFile, current};
      return {ExportTargetKind::Unreachable, "", errno};
    }
    if (!S_ISLNK(status.st_mode)) {
      const ExportTargetKind kind = kindOf(status.st_mode);
      return {kind, kind == ExportTargetKind::RegularFile ? current : ""};
    }
    if (inProcFileSystem(parentDirectoryOf(current))) {
      if (::stat(current.c_str(), &status) != 0) {
        return {ExportTargetKind::Unreachable, "", errno};
      }
      // A regular file open in this process (standard output sent to a file) is written
      // through the descriptor as well: replacing it would part it from what is open.
      const ExportTargetKind kind = kindOf(status.st_mode);
      return {kind == ExportTargetKind::RegularFile ? ExportTargetKind::Stream : kind, ""};
    }
    if (hops == kMaxLinkHops) return {ExportTargetKind::Unreachable, "", ELOOP};
    std::string target(static_cast<std::size_t>(status.st_size > 0 ? status.st_size : 255) + 1,
                       '\0');
    const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
    if (length < 0) return {ExportTargetKind::Unreachable, "", errno};
    if (length == 0) return {ExportTargetKind::Unreachable, "", ENOENT};
    // The link changed between the two looks: look again.
    if (static_cast<std::size_t>(length) == target.size()) continue;
    target.resize(static_cast<std::size_t>(length));
    current = target.front() == '/' ? target : joinedPath(parentDirectoryOf(current), target);
  }
}

std::string whyNotWritten(const ExportTarget& target) {
  switch (target.kind) {
    case ExportTargetKind::Folder:
      return tr("it is a folder");
    case ExportTargetKind::Socket:
      return tr("it is a socket");
    case ExportTargetKind::BlockDevice:
      return tr("it is a block device");
    case ExportTargetKind::Unreachable:
      return std::strerror(target.error);
    case ExportTargetKind::NewFile:
    case ExportTargetKind::RegularFile:
    case ExportTargetKind::Stream:
      break;
  }
  return "";
}

}  // namespace nopeustesti
