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

FileIdentity identityOf(const struct stat& status) {
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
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
  int fd;
  do {
    fd = ::openat(at, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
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

template <typename T>
bool among(const std::vector<T>& all, const std::optional<T>& one) {
  return one && std::find(all.begin(), all.end(), *one) != all.end();
}

}  // namespace

std::optional<FileIdentity> identityOfOpenFile(int fd) {
  return identityOfFd(fd);
}

std::optional<FileIdentity> identityAt(int folder_fd, const std::string& name) {
  struct stat status;
  if (::fstatat(folder_fd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  return identityOf(status);
}

std::optional<FilePlace> OutputTarget::place() const {
  if (!folder_identity_) return std::nullopt;
  return FilePlace{*folder_identity_, name_};
}

OutputTarget lookUpOutputTarget(const std::string& path) {
  OutputTarget target;
  const auto unreachable = [&](int error) {
    target.kind_ = OutputKind::Unreachable;
    target.error_ = error;
    target.folder_.reset();
    target.folder_identity_.reset();
    target.identity_.reset();
    target.final_path_.clear();
    return std::move(target);
  };
  if (path.empty()) return unreachable(ENOENT);
  const bool absolute = path.front() == '/';
  // A name that ends in "/" must be a folder.
  const bool folder_only = path.back() == '/';
  std::string folder_path = absolute ? "/" : "";
  target.folder_.reset(openFolder(AT_FDCWD, absolute ? "/" : "."));
  if (!target.folder_.valid()) return unreachable(errno);
  std::deque<std::string> steps = stepsOf(path);
  if (steps.empty()) steps.emplace_back(".");  // "/" itself
  int hops = 0;
  while (!steps.empty()) {
    std::string step = std::move(steps.front());
    steps.pop_front();
    const bool last = steps.empty();
    const int at = target.folder_.get();
    struct stat status;
    if (::fstatat(at, step.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      // A new name, or the end of a link that leads nowhere: the file is made there, as a
      // shell's redirection makes it.
      if (errno != ENOENT || !last) return unreachable(errno);
      if (folder_only) return unreachable(EISDIR);
      target.kind_ = OutputKind::NewFile;
      target.folder_identity_ = identityOfFd(at);
      target.name_ = std::move(step);
      target.final_path_ = joinedPath(folder_path, target.name_);
      return target;
    }
    if (S_ISLNK(status.st_mode) && inProcFileSystem(at)) {
      if (!last) {
        // /proc/self and the like: the kernel's own folders, followed by the kernel.
        int fd;
        do {
          fd = ::openat(at, step.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) return unreachable(errno);
        target.folder_.reset(fd);
        folder_path = joinedPath(folder_path, step);
        continue;
      }
      if (::fstatat(at, step.c_str(), &status, 0) != 0) return unreachable(errno);
      // A regular file open in this process (standard output sent to a file) is written
      // through the descriptor as well: replacing it would part it from what is open.
      const OutputKind kind = kindOf(status.st_mode);
      target.kind_ = kind == OutputKind::RegularFile ? OutputKind::Stream : kind;
      target.through_kernel_ = true;
      target.character_device_ = S_ISCHR(status.st_mode);
      target.folder_identity_ = identityOfFd(at);
      target.identity_ = identityOf(status);
      target.name_ = std::move(step);
      return target;
    }
    if (S_ISLNK(status.st_mode)) {
      if (++hops > kMaxLinkHops) return unreachable(ELOOP);
      const std::optional<std::string> text = linkText(at, step, status.st_size);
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
      continue;
    }
    if (!last) {
      if (!S_ISDIR(status.st_mode)) return unreachable(ENOTDIR);
      const int fd = openFolder(at, step.c_str());
      if (fd < 0) {
        // It became a link (or something else) since it was looked at: look again.
        if ((errno == ENOTDIR || errno == ELOOP) && ++hops <= kMaxLinkHops) {
          steps.push_front(std::move(step));
          continue;
        }
        return unreachable(errno);
      }
      target.folder_.reset(fd);
      folder_path = joinedPath(folder_path, step);
      continue;
    }
    target.kind_ = kindOf(status.st_mode);
    target.character_device_ = S_ISCHR(status.st_mode);
    if (folder_only && target.kind_ != OutputKind::Folder) return unreachable(ENOTDIR);
    target.folder_identity_ = identityOfFd(at);
    target.identity_ = identityOf(status);
    target.name_ = std::move(step);
    if (target.kind_ == OutputKind::RegularFile) {
      target.final_path_ = joinedPath(folder_path, target.name_);
    }
    return target;
  }
  return unreachable(ENOENT);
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
  int fd;
  do {
    fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (const UniqueFd folder_fd(fd); folder_fd.valid()) add(folder_fd.get(), std::string(name));
  // A rewrite replaces the file where the name's links lead, with the temporary file there.
  const OutputTarget real = lookUpOutputTarget(joinedPath(folder, name));
  if (real.folder_.valid() &&
      (real.kind() == OutputKind::NewFile || real.kind() == OutputKind::RegularFile)) {
    add(real.folder_.get(), real.name_);
  }
  if (real.kind() == OutputKind::RegularFile && real.identity()) {
    file_identities_.push_back(*real.identity());
  }
}

GuardedMatch GuardedFile::matchOf(const OutputTarget& target) const {
  return matchOf(target.place(), target.identity());
}

GuardedMatch GuardedFile::matchOf(const std::optional<FilePlace>& place,
                                  const std::optional<FileIdentity>& identity) const {
  if (among(file_places_, place) || among(file_identities_, identity)) return GuardedMatch::File;
  if (among(temporary_places_, place) || among(temporary_identities_, identity)) {
    return GuardedMatch::Temporary;
  }
  return GuardedMatch::None;
}

}  // namespace nopeustesti
