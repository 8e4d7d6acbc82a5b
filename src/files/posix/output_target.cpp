#include "files/output_target.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>

#include "files/paths.h"
#include "files/posix/descriptors.h"

namespace nopeustesti {

namespace {

// The kernel's own limit for links in one path.
constexpr int kMaxLinkHops = 40;

OutputKind kindOf(mode_t mode) {
  if (S_ISREG(mode)) return OutputKind::RegularFile;
  if (S_ISDIR(mode)) return OutputKind::Folder;
  if (S_ISSOCK(mode)) return OutputKind::Socket;
  if (S_ISBLK(mode)) return OutputKind::BlockDevice;
  return OutputKind::Stream;  // a FIFO or a character device
}

std::optional<FileIdentity> identityOfFd(int fd) {
  struct stat status;
  if (::fstat(fd, &status) != 0) return std::nullopt;
  return identityOf(status);
}

// A link there names a file open in some process ("pipe:[4711]", "/tmp/x (deleted)", the
// terminal) rather than a place in a folder; only the kernel can follow it.
bool inProcFileSystem(int folder_fd) {
  struct statfs about {};
  return ::fstatfs(folder_fd, &about) == 0 && about.f_type == PROC_SUPER_MAGIC;
}

int openFolder(int at, const char* name) {
  return openAtRetrying(at, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The names of a path's steps; "." and ".." are steps like the others.
std::deque<std::string> stepsOf(std::string_view path) {
  std::deque<std::string> steps;
  std::size_t at = 0;
  while (at < path.size()) {
    const std::size_t slash = std::min(path.find('/', at), path.size());
    if (slash > at) steps.emplace_back(path.substr(at, slash - at));
    at = slash + 1;
  }
  return steps;
}

std::optional<std::string> linkText(int folder_fd, const std::string& name, off_t size) {
  std::string text(static_cast<std::size_t>(size > 0 ? size : 255) + 1, '\0');
  for (;;) {
    const ssize_t length = ::readlinkat(folder_fd, name.c_str(), text.data(), text.size());
    if (length < 0) return std::nullopt;
    if (static_cast<std::size_t>(length) < text.size()) {
      text.resize(static_cast<std::size_t>(length));
      return text;
    }
    // The link grew between the two looks.
    text.resize(text.size() * 2);
  }
}

}  // namespace

std::optional<FileIdentity> identityOfOpenFile(const FileHandle& file) {
  return identityOfFd(descriptorOf(file));
}

std::optional<FileIdentity> identityOfStandardOutput() {
  return identityOfFd(STDOUT_FILENO);
}

std::optional<FileIdentity> identityAt(const FileHandle& folder, const std::string& name) {
  struct stat status;
  if (::fstatat(descriptorOf(folder), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
    return std::nullopt;
  }
  return identityOf(status);
}

// The steps of one look-up. Each step takes the next name in the folder reached so far, and
// either goes on (Next) or leaves the target found, or unreachable, in target (Found).
struct OutputTargetLookUp {
  enum class Step { Next, Found };

  OutputTarget target;
  std::string folder_path;  // the folder reached, as the links read
  std::deque<std::string> steps;
  int hops = 0;
  bool folder_only = false;  // a name that ends in "/" must be a folder

  Step unreachable(int error) {
    target.kind_ = OutputKind::Unreachable;
    target.error_ = error;
    target.folder_.reset();
    target.folder_identity_.reset();
    target.identity_.reset();
    target.final_path_.clear();
    return Step::Found;
  }
  int folder() const { return descriptorOf(target.folder_); }

  Step start(const std::string& path);
  Step take(std::string step);
  Step throughKernel(std::string step, bool last);
  Step throughLink(const std::string& step, const struct stat& status);
  Step intoFolder(std::string step, const struct stat& status);
  Step atTheEnd(std::string step, const struct stat& status);
};

OutputTargetLookUp::Step OutputTargetLookUp::start(const std::string& path) {
  if (path.empty()) return unreachable(ENOENT);
  const bool absolute = path.front() == '/';
  folder_only = path.back() == '/';
  if (absolute) folder_path.assign(1, '/');  // else "", the current directory
  target.folder_.reset(openFolder(AT_FDCWD, absolute ? "/" : "."));
  if (!target.folder_.valid()) return unreachable(errno);
  steps = stepsOf(path);
  if (steps.empty()) steps.emplace_back(".");  // "/" itself
  return Step::Next;
}

OutputTargetLookUp::Step OutputTargetLookUp::take(std::string step) {
  const bool last = steps.empty();
  struct stat status;
  if (::fstatat(folder(), step.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
    // A new name, or the end of a link that leads nowhere: the file is made there, as a
    // shell's redirection makes it.
    if (errno != ENOENT || !last) return unreachable(errno);
    if (folder_only) return unreachable(EISDIR);
    target.kind_ = OutputKind::NewFile;
    target.folder_identity_ = identityOfFd(folder());
    target.name_ = std::move(step);
    target.final_path_ = joinedPath(folder_path, target.name_);
    return Step::Found;
  }
  if (S_ISLNK(status.st_mode) && inProcFileSystem(folder())) {
    return throughKernel(std::move(step), last);
  }
  if (S_ISLNK(status.st_mode)) return throughLink(step, status);
  if (!last) return intoFolder(std::move(step), status);
  return atTheEnd(std::move(step), status);
}

OutputTargetLookUp::Step OutputTargetLookUp::throughKernel(std::string step, bool last) {
  if (!last) {
    // /proc/self and the like: the kernel's own folders, followed by the kernel.
    const int fd = openAtRetrying(folder(), step.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return unreachable(errno);
    target.folder_.reset(fd);
    folder_path = joinedPath(folder_path, step);
    return Step::Next;
  }
  struct stat status;
  if (::fstatat(folder(), step.c_str(), &status, 0) != 0) return unreachable(errno);
  // A regular file open in this process (standard output sent to a file) is written
  // through the descriptor as well: replacing it would part it from what is open.
  const OutputKind kind = kindOf(status.st_mode);
  target.kind_ = kind == OutputKind::RegularFile ? OutputKind::Stream : kind;
  target.through_kernel_ = true;
  target.character_device_ = S_ISCHR(status.st_mode);
  target.folder_identity_ = identityOfFd(folder());
  target.identity_ = identityOf(status);
  target.name_ = std::move(step);
  return Step::Found;
}

OutputTargetLookUp::Step OutputTargetLookUp::throughLink(const std::string& step,
                                                         const struct stat& status) {
  if (++hops > kMaxLinkHops) return unreachable(ELOOP);
  const std::optional<std::string> text = linkText(folder(), step, status.st_size);
  if (!text) return unreachable(errno);
  if (text->empty()) return unreachable(ENOENT);
  std::deque<std::string> more = stepsOf(*text);
  steps.insert(steps.begin(), more.begin(), more.end());
  if (text->front() == '/') {
    target.folder_.reset(openFolder(AT_FDCWD, "/"));
    if (!target.folder_.valid()) return unreachable(errno);
    folder_path.assign(1, '/');
    if (more.empty()) steps.emplace_front(".");
  }
  return Step::Next;
}

OutputTargetLookUp::Step OutputTargetLookUp::intoFolder(std::string step,
                                                        const struct stat& status) {
  if (!S_ISDIR(status.st_mode)) return unreachable(ENOTDIR);
  const int fd = openFolder(folder(), step.c_str());
  if (fd < 0) {
    // It became a link (or something else) since it was looked at: look again.
    if ((errno == ENOTDIR || errno == ELOOP) && ++hops <= kMaxLinkHops) {
      steps.push_front(std::move(step));
      return Step::Next;
    }
    return unreachable(errno);
  }
  target.folder_.reset(fd);
  folder_path = joinedPath(folder_path, step);
  return Step::Next;
}

OutputTargetLookUp::Step OutputTargetLookUp::atTheEnd(std::string step, const struct stat& status) {
  target.kind_ = kindOf(status.st_mode);
  target.character_device_ = S_ISCHR(status.st_mode);
  if (folder_only && target.kind_ != OutputKind::Folder) return unreachable(ENOTDIR);
  target.folder_identity_ = identityOfFd(folder());
  target.identity_ = identityOf(status);
  target.name_ = std::move(step);
  if (target.kind_ == OutputKind::RegularFile) {
    target.final_path_ = joinedPath(folder_path, target.name_);
  }
  return Step::Found;
}

OutputTarget lookUpOutputTarget(const std::string& path) {
  OutputTargetLookUp look_up;
  if (look_up.start(path) == OutputTargetLookUp::Step::Found) return std::move(look_up.target);
  while (!look_up.steps.empty()) {
    std::string step = std::move(look_up.steps.front());
    look_up.steps.pop_front();
    if (look_up.take(std::move(step)) == OutputTargetLookUp::Step::Found) {
      return std::move(look_up.target);
    }
  }
  look_up.unreachable(ENOENT);
  return std::move(look_up.target);
}

GuardedFile::GuardedFile(const std::string& folder, std::string_view name,
                         std::string_view temporary_name) {
  const std::string temporary(temporary_name);
  const auto add = [&](int folder_fd, const std::string& file_name) {
    const std::optional<FileIdentity> folder_identity = identityOfFd(folder_fd);
    if (!folder_identity) return;
    file_places_.push_back({*folder_identity, file_name});
    temporary_places_.push_back({*folder_identity, temporary});
    struct stat status;
    if (::fstatat(folder_fd, temporary.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
      temporary_identities_.push_back(identityOf(status));
    }
  };
  // The name in the folder, as a rewrite first meets it.
  if (const FileHandle folder_fd(openRetrying(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
      folder_fd.valid()) {
    add(descriptorOf(folder_fd), std::string(name));
  }
  // A rewrite replaces the file where the name's links lead, with the temporary file there.
  const OutputTarget real = lookUpOutputTarget(joinedPath(folder, name));
  if (real.folder_.valid() &&
      (real.kind() == OutputKind::NewFile || real.kind() == OutputKind::RegularFile)) {
    add(descriptorOf(real.folder_), real.name_);
  }
  if (real.kind() == OutputKind::RegularFile && real.identity()) {
    file_identities_.push_back(*real.identity());
  }
}

}  // namespace nopeustesti
