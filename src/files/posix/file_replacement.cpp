#include "files/file_replacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "files/paths.h"
#include "files/posix/descriptors.h"
#include "files/system_errors.h"
#include "text/failure.h"

namespace nopeustesti {

namespace {

// The kernel's own limit for links in one path.
constexpr int kMaxLinkHops = 40;
constexpr auto kLockRetryInterval = std::chrono::milliseconds(5);

[[noreturn]] void fail(FailureKind kind) {
  throw Failure(kind);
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
    path = target.front() == '/' ? target : joinedPath(parentFolderOf(path), target);
  }
}

bool sameFile(const struct stat& a, dev_t device, ino_t inode) {
  return a.st_dev == device && a.st_ino == inode;
}

bool isRoot() {
  return ::geteuid() == 0;
}

constexpr int kLocked = 0;
constexpr int kHeldElsewhere = -1;

// An exclusive (or, on a descriptor open only for reading, a shared) lock of the whole file,
// without waiting: kLocked, kHeldElsewhere when another holds a lock that conflicts, or the
// error number (ENOLCK: a network mount without a lock service).
int lockWithoutWaiting(const FileHandle& file, short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  if (::fcntl(descriptorOf(file), F_OFD_SETLK, &lock) == 0) return kLocked;
  const int error = errno;
  if (error == EAGAIN || error == EACCES || error == EINTR) return kHeldElsewhere;
  return error;
}

// Whether the name (not followed if it is a link) is the file open on fd.
bool nameLeadsTo(const std::string& path, const FileHandle& file) {
  struct stat named;
  struct stat opened;
  return ::lstat(path.c_str(), &named) == 0 && ::fstat(descriptorOf(file), &opened) == 0 &&
         sameFile(named, opened.st_dev, opened.st_ino);
}

}  // namespace

// The rewrite as this system holds it: the locked file's descriptor, what the file was when it
// was locked, and the temporary file's descriptor.
class FileReplacement::Held {
 public:
  Held(const std::string& folder, std::string_view name, std::string_view temporary_name,
       const ReplacementSettings& settings);
  ~Held();
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;

  FileHandle openForReading();
  FileHandle createTemporary();
  int replace();
  const std::string& filePath() const { return file_path_; }

 private:
  void lockOnce(const std::string& named_path, bool* locked);
  bool claimTemporary();
  void removeUnheldTemporary();
  // Fails with at_deadline once the deadline has passed.
  void waitBeforeTrying(std::chrono::steady_clock::time_point deadline,
                        const Failure& at_deadline) const;
  void releaseTemporary();
  void unlock();

  ReplacementSettings settings_;
  std::string temporary_name_;
  std::string file_path_;
  std::string temporary_path_;
  FileHandle lock_fd_;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  uid_t owner_ = 0;
  gid_t group_ = 0;
  mode_t mode_ = 0;
  // The temporary file, held open and locked from its creation to the rename.
  FileHandle temporary_fd_;
  bool created_ = false;
  bool replaced_ = false;
};

FileReplacement::FileReplacement(const std::string& folder, std::string_view name,
                                 std::string_view temporary_name,
                                 const ReplacementSettings& settings)
    : held_(std::make_unique<Held>(folder, name, temporary_name, settings)) {}

FileReplacement::~FileReplacement() = default;

FileHandle FileReplacement::openForReading() {
  return held_->openForReading();
}

FileHandle FileReplacement::createTemporary() {
  return held_->createTemporary();
}

int FileReplacement::replace() {
  return held_->replace();
}

const std::string& FileReplacement::filePath() const {
  return held_->filePath();
}

std::string finalTargetOf(const std::string& path) {
  try {
    bool missing = false;
    return realFileOf(path, &missing);
  } catch (const Failure& failure) {
    // The failure names the path at which following stopped: the missing file of a link that
    // leads nowhere, say. A loop stops at no path.
    return failure.path().empty() ? path : failure.path();
  }
}

int syncFolderToDisk(const FileHandle& folder) {
  if (::fsync(descriptorOf(folder)) == 0 || errno == EINVAL) return 0;
  return errno;
}

FileReplacement::Held::Held(const std::string& folder, std::string_view name,
                            std::string_view temporary_name, const ReplacementSettings& settings)
    : settings_(settings), temporary_name_(temporary_name) {
  const std::string named_path = joinedPath(folder, name);
  const auto deadline = std::chrono::steady_clock::now() + settings_.lock_wait;
  for (;;) {
    bool locked = false;
    lockOnce(named_path, &locked);
    if (locked) return;
    waitBeforeTrying(deadline, Failure(FailureKind::FileLocked));
  }
}

void FileReplacement::Held::waitBeforeTrying(std::chrono::steady_clock::time_point deadline,
                                             const Failure& at_deadline) const {
  if (settings_.wait_abandoned && settings_.wait_abandoned()) fail(FailureKind::WaitAbandoned);
  if (std::chrono::steady_clock::now() >= deadline) throw at_deadline;
  std::this_thread::sleep_for(kLockRetryInterval);
}

// One try: open the file, lock it without waiting, and check that the name still leads to it.
void FileReplacement::Held::lockOnce(const std::string& named_path, bool* locked) {
  bool named_missing = false;
  file_path_ = realFileOf(named_path, &named_missing);
  // O_NONBLOCK: a FIFO in the file's place must not hold the open up.
  FileHandle fd(openRetrying(file_path_.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  bool created = false;
  if (!fd.valid() && errno == ENOENT && named_missing) {
    fd.reset(openRetrying(file_path_.c_str(),
                          O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    // Another rewrite created it first: take its file.
    if (!fd.valid() && errno == EEXIST) return;
    created = fd.valid();
  }
  if (!fd.valid()) failOnPath(errno, file_path_);

  struct stat status;
  if (::fstat(descriptorOf(fd), &status) != 0) fail(failureKindOf(errno));
  if (!S_ISREG(status.st_mode)) fail(FailureKind::NotRegularFile);
  if (const int outcome = lockWithoutWaiting(fd, F_WRLCK); outcome != kLocked) {
    if (outcome == kHeldElsewhere) return;
    fail(failureKindOf(outcome));
  }

  // Locked. Opening the name again (an open revalidates what a network client has cached)
  // tells whether the file still has the name or was replaced while this waited.
  bool again_missing = false;
  const FileHandle check(openRetrying(realFileOf(named_path, &again_missing).c_str(),
                                      O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat now;
  if (!check.valid() || ::fstat(descriptorOf(check), &now) != 0 ||
      !sameFile(now, status.st_dev, status.st_ino)) {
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
    fail(hard_linked ? FailureKind::HardLinked : FailureKind::AccessRefused);
  }
  lock_fd_ = std::move(fd);
  created_ = created;
  device_ = status.st_dev;
  inode_ = status.st_ino;
  owner_ = status.st_uid;
  group_ = status.st_gid;
  mode_ = mode;
  *locked = true;
}

FileReplacement::Held::~Held() {
  releaseTemporary();
  unlock();
}

void FileReplacement::Held::releaseTemporary() {
  if (!temporary_fd_.valid()) return;
  // Still held, so the name is this rewrite's file unless a program that does not lock it took
  // the name: only then is it left alone.
  if (!replaced_ && nameLeadsTo(temporary_path_, temporary_fd_)) {
    ::unlink(temporary_path_.c_str());
  }
  temporary_fd_.reset();
}

void FileReplacement::Held::unlock() {
  if (!lock_fd_.valid()) return;
  if (created_ && !replaced_) {
    // Removed only while it is still the empty file made for the lock, before the unlock lets
    // another rewrite in.
    struct stat status;
    if (::lstat(file_path_.c_str(), &status) == 0 && sameFile(status, device_, inode_) &&
        status.st_size == 0) {
      ::unlink(file_path_.c_str());
    }
  }
  lock_fd_.reset();
}

FileHandle FileReplacement::Held::openForReading() {
  FileHandle fd(openRetrying(file_path_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) failOnPath(errno, file_path_);
  struct stat status;
  if (::fstat(descriptorOf(fd), &status) != 0 || !sameFile(status, device_, inode_)) {
    fail(FailureKind::AccessRefused);
  }
  return fd;
}

FileHandle FileReplacement::Held::createTemporary() {
  if (temporary_fd_.valid()) {
    // Already this rewrite's and locked: it starts anew.
    if (::ftruncate(descriptorOf(temporary_fd_), 0) != 0) fail(failureKindOf(errno));
  } else {
    temporary_path_ = joinedPath(parentFolderOf(file_path_), temporary_name_);
    const auto deadline = std::chrono::steady_clock::now() + settings_.lock_wait;
    // Under the lock of this file no other save of it can hold the temporary file: one that is
    // held belongs to a save of another results file in the same folder.
    while (!claimTemporary()) {
      waitBeforeTrying(deadline, Failure(FailureKind::TemporaryFileHeld, temporary_path_));
    }
    // The owner first: a change of owner clears the set-id bits that the mode then puts back.
    // Where the system does not allow the owner (an ordinary user saving another's file), the
    // group alone keeps a group-shared file writable for the group.
    if (::fchown(descriptorOf(temporary_fd_), owner_, group_) != 0)
      static_cast<void>(::fchown(descriptorOf(temporary_fd_), static_cast<uid_t>(-1), group_));
    static_cast<void>(::fchmod(descriptorOf(temporary_fd_), mode_));
  }
  if (::lseek(descriptorOf(temporary_fd_), 0, SEEK_SET) != 0) fail(failureKindOf(errno));
  // A descriptor of its own for the caller: the lock lasts until the last descriptor of the
  // open file is closed, so the caller's close does not drop it.
  FileHandle fd(::fcntl(descriptorOf(temporary_fd_), F_DUPFD_CLOEXEC, 0));
  if (!fd.valid()) fail(failureKindOf(errno));
  return fd;
}

// One try at the temporary name: true with a file of this rewrite's own under it, locked.
bool FileReplacement::Held::claimTemporary() {
  FileHandle fd(openRetrying(temporary_path_.c_str(),
                             O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                             static_cast<int>(mode_ & 0666)));
  if (!fd.valid()) {
    // Anything but EEXIST means that no temporary file is there and the folder refused a new
    // one: the folder is what stops the save, not the name.
    if (errno != EEXIST) throw Failure(failureKindOnPath(errno, temporary_path_));
    removeUnheldTemporary();
    return false;
  }
  // Between the creation and the lock another save may have taken the new file for a stale one
  // and removed it; then the name no longer leads here.
  const int outcome = lockWithoutWaiting(fd, F_WRLCK);
  if (outcome == kHeldElsewhere) return false;
  if (outcome != kLocked) {
    ::unlink(temporary_path_.c_str());
    throw Failure(failureKindOf(outcome), temporary_path_);
  }
  if (!nameLeadsTo(temporary_path_, fd)) return false;
  temporary_fd_ = std::move(fd);
  return true;
}

// A temporary file that no save holds is gone after this; one that another save holds stays.
// What stops the removal is named in the failure: it is a file the user may have to remove.
void FileReplacement::Held::removeUnheldTemporary() {
  // O_NONBLOCK: a FIFO under the name must not hold the open up.
  FileHandle fd(
      openRetrying(temporary_path_.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  short lock_type = F_WRLCK;
  if (!fd.valid() && errno == EACCES) {
    // Another user's file that this one may only read: a shared lock still tells whether a
    // save holds it.
    fd.reset(openRetrying(temporary_path_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    lock_type = F_RDLCK;
  }
  if (!fd.valid()) {
    const int error = errno;
    if (error == ENOENT) return;  // gone since
    // A symbolic link, a socket or a FIFO without a reader: no save makes such a thing.
    struct stat status;
    const bool odd = ::lstat(temporary_path_.c_str(), &status) == 0 && !S_ISREG(status.st_mode) &&
                     !S_ISDIR(status.st_mode);
    if (!odd) failOnPath(error, temporary_path_);
    if (::unlink(temporary_path_.c_str()) != 0 && errno != ENOENT) {
      failOnPath(errno, temporary_path_);
    }
    return;
  }
  struct stat status;
  if (::fstat(descriptorOf(fd), &status) != 0) throw Failure(failureKindOf(errno), temporary_path_);
  if (S_ISREG(status.st_mode)) {
    const int outcome = lockWithoutWaiting(fd, lock_type);
    if (outcome == kHeldElsewhere) return;  // a save is writing it
    if (outcome != kLocked) throw Failure(failureKindOf(outcome), temporary_path_);
  }
  // Under the lock the name cannot be given to another file by a save that locks it.
  if (nameLeadsTo(temporary_path_, fd) && ::unlink(temporary_path_.c_str()) != 0 &&
      errno != ENOENT) {
    failOnPath(errno, temporary_path_);
  }
}

int FileReplacement::Held::replace() {
  if (!temporary_fd_.valid()) fail(FailureKind::FileNotFound);
  // The temporary name must still be the file written. Saves that lock it cannot have taken it
  // while this one holds it; a program that does not lock it might have, and its file must not
  // be renamed in place of ours.
  struct stat named;
  struct stat held;
  if (::lstat(temporary_path_.c_str(), &named) != 0) failOnPath(errno, temporary_path_);
  if (::fstat(descriptorOf(temporary_fd_), &held) != 0) fail(failureKindOf(errno));
  if (!sameFile(named, held.st_dev, held.st_ino)) {
    throw Failure(FailureKind::AccessRefused, temporary_path_);
  }
  if (settings_.before_rename) settings_.before_rename();
  if (::rename(temporary_path_.c_str(), file_path_.c_str()) != 0) {
    failRename(errno, temporary_path_, file_path_);
  }
  replaced_ = true;
  releaseTemporary();
  const std::string folder = parentFolderOf(file_path_);
  const FileHandle folder_fd(openRetrying(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder_fd.valid()) return errno;
  return settings_.sync_folder(folder_fd);
}

}  // namespace nopeustesti
