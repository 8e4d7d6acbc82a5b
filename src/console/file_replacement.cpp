#include "console/file_replacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "console/failure.h"
#include "console/system_errors.h"

namespace nopeustesti {

namespace {

// The kernel's own limit for links in one path.
constexpr int kMaxLinkHops = 40;
constexpr auto kLockRetryInterval = std::chrono::milliseconds(5);

[[noreturn]] void fail(FailureKind kind) {
  throw Failure(kind);
}

std::string joinPath(const std::string& directory, std::string_view name) {
  std::string path = directory;
  if (!path.empty() && path.back() != '/') path.push_back('/');
  path.append(name);
  return path;
}

// The path at which the file really lives: symbolic links followed to their final target.
// *named_missing tells that the name itself does not exist (the first rewrite); a link that
// leads nowhere is a missing file.
std::string realFileOf(const std::string& named_path, bool* named_missing) {
  std::string path = named_path;
  *named_missing = false;
  for (int hops = 0;; ++hops) {
    struct stat status;
    if (::lstat(path.c_str(), &status) != 0) {
      if (errno == ENOENT && hops == 0) {
        *named_missing = true;
        return path;
      }
      failOnPath(errno, path);
    }
    if (!S_ISLNK(status.st_mode)) return path;
    if (hops == kMaxLinkHops) fail(FailureKind::AccessRefused);
    std::string target(static_cast<std::size_t>(status.st_size > 0 ? status.st_size : 255) + 1,
                       '\0');
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length < 0) failOnPath(errno, path);
    // A link changed between the two looks: look again.
    if (static_cast<std::size_t>(length) == target.size()) continue;
    target.resize(static_cast<std::size_t>(length));
    path = target.front() == '/' ? target : joinPath(parentDirectoryOf(path), target);
  }
}

bool sameFile(const struct stat& a, dev_t device, ino_t inode) {
  return a.st_dev == device && a.st_ino == inode;
}

bool isRoot() {
  return ::geteuid() == 0;
}

}  // namespace

int syncFolderToDisk(int folder_fd) {
  if (::fsync(folder_fd) == 0 || errno == EINVAL) return 0;
  return errno;
}

FileReplacement::FileReplacement(const std::string& directory, std::string_view name,
                                 std::string_view temporary_name,
                                 const ReplacementSettings& settings)
    : settings_(settings), temporary_name_(temporary_name) {
  const std::string named_path = joinPath(directory, name);
  const auto deadline = std::chrono::steady_clock::now() + settings_.lock_wait;
  for (;;) {
    bool locked = false;
    lockOnce(named_path, &locked);
    if (locked) return;
    if (settings_.wait_abandoned && settings_.wait_abandoned()) fail(FailureKind::WaitAbandoned);
    if (std::chrono::steady_clock::now() >= deadline) fail(FailureKind::FileLocked);
    std::this_thread::sleep_for(kLockRetryInterval);
  }
}

// One try: open the file, lock it without waiting, and check that the name still leads to it.
void FileReplacement::lockOnce(const std::string& named_path, bool* locked) {
  bool named_missing = false;
  file_path_ = realFileOf(named_path, &named_missing);
  // O_NONBLOCK: a FIFO in the file's place must not hold the open up.
  int fd = openRetrying(file_path_.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  bool created = false;
  if (fd < 0 && errno == ENOENT && named_missing) {
    fd = openRetrying(file_path_.c_str(),
                      O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    // Another rewrite created it first: take its file.
    if (fd < 0 && errno == EEXIST) return;
    created = fd >= 0;
  }
  if (fd < 0) failOnPath(errno, file_path_);

  struct stat status;
  if (::fstat(fd, &status) != 0) {
    const int error = errno;
    ::close(fd);
    fail(failureKindOf(error));
  }
  if (!S_ISREG(status.st_mode)) {
    ::close(fd);
    fail(FailureKind::NotRegularFile);
  }
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
    const int error = errno;
    ::close(fd);
    if (error == EAGAIN || error == EACCES || error == EINTR) return;
    fail(failureKindOf(error));  // ENOLCK: a network mount without a lock service
  }

  // Locked. Opening the name again (an open revalidates what a network client has cached)
  // tells whether the file still has the name or was replaced while this waited.
  bool again_missing = false;
  const int check_fd = openRetrying(realFileOf(named_path, &again_missing).c_str(),
                                    O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  struct stat now;
  const bool still_named =
      check_fd >= 0 && ::fstat(check_fd, &now) == 0 && sameFile(now, status.st_dev, status.st_ino);
  if (check_fd >= 0) ::close(check_fd);
  if (!still_named) {
    ::close(fd);
    return;
  }

  // Refused files are refused only now, under the lock, so that a file created for the lock
  // goes again before another rewrite can take it.
  const mode_t mode = status.st_mode & 07777;
  const bool hard_linked = status.st_nlink > 1;
  // Root may write any file, but a file nobody may write is protected on purpose.
  const bool protected_from_root = (mode & 0222) == 0 && isRoot();
  if (hard_linked || protected_from_root) {
    if (created) ::unlink(file_path_.c_str());
    ::close(fd);
    fail(hard_linked ? FailureKind::HardLinked : FailureKind::AccessRefused);
  }
  lock_fd_ = fd;
  created_ = created;
  device_ = status.st_dev;
  inode_ = status.st_ino;
  owner_ = status.st_uid;
  group_ = status.st_gid;
  mode_ = mode;
  *locked = true;
}

FileReplacement::~FileReplacement() {
  closeLock();
}

void FileReplacement::closeLock() {
  if (lock_fd_ < 0) return;
  if (created_ && !replaced_) {
    // Removed only while it is still the empty file made for the lock, before the unlock lets
    // another rewrite in.
    struct stat status;
    if (::lstat(file_path_.c_str(), &status) == 0 && sameFile(status, device_, inode_) &&
        status.st_size == 0) {
      ::unlink(file_path_.c_str());
    }
  }
  ::close(lock_fd_);
  lock_fd_ = -1;
}

int FileReplacement::openForReading() {
  const int fd = openRetrying(file_path_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) failOnPath(errno, file_path_);
  struct stat status;
  if (::fstat(fd, &status) != 0 || !sameFile(status, device_, inode_)) {
    ::close(fd);
    fail(FailureKind::AccessRefused);
  }
  return fd;
}

int FileReplacement::createTemporary() {
  temporary_path_ = joinPath(parentDirectoryOf(file_path_), temporary_name_);
  if (::unlink(temporary_path_.c_str()) != 0 && errno != ENOENT) {
    failOnPath(errno, temporary_path_);
  }
  const int fd =
      openRetrying(temporary_path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                   static_cast<int>(mode_ & 0666));
  if (fd < 0) failOnPath(errno, temporary_path_);
  // The owner first: a change of owner clears the set-id bits that the mode then puts back.
  // Where the system does not allow the owner (an ordinary user saving another's file), the
  // group alone keeps a group-shared file writable for the group.
  if (::fchown(fd, owner_, group_) != 0)
    static_cast<void>(::fchown(fd, static_cast<uid_t>(-1), group_));
  static_cast<void>(::fchmod(fd, mode_));
  struct stat status;
  if (::fstat(fd, &status) != 0) {
    const int error = errno;
    ::close(fd);
    fail(failureKindOf(error));
  }
  temporary_device_ = status.st_dev;
  temporary_inode_ = status.st_ino;
  temporary_created_ = true;
  return fd;
}

int FileReplacement::replace() {
  if (!temporary_created_) fail(FailureKind::FileNotFound);
  // The temporary name must still be the file written: another program using the same name in
  // the same folder must not have its file renamed in place of ours.
  struct stat status;
  if (::lstat(temporary_path_.c_str(), &status) != 0) failOnPath(errno, temporary_path_);
  if (!sameFile(status, temporary_device_, temporary_inode_)) fail(FailureKind::AccessRefused);
  if (::rename(temporary_path_.c_str(), file_path_.c_str()) != 0) {
    failRename(errno, temporary_path_, file_path_);
  }
  replaced_ = true;
  const std::string folder = parentDirectoryOf(file_path_);
  const int folder_fd = openRetrying(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd < 0) return errno;
  const int error = settings_.sync_folder(folder_fd);
  ::close(folder_fd);
  return error;
}

}  // namespace nopeustesti
