#include "files/file_replacement.h"

#include <algorithm>
#include <cerrno>
#include <thread>

#include "files/paths.h"
#include "files/system_errors.h"
#include "files/windows/real_file.h"
#include "files/windows/win32.h"
#include "text/failure.h"

// How the rewrites of one file are kept apart on this system.
//
// A file open in any process cannot be replaced by the classic rename, so the rewrites cannot
// wait on the results file itself, as they do on the other systems: the rewrites of every
// results file in one folder lock one file beside them instead, the lock file (the temporary
// file's name with ".lck", made hidden, and left in place, since removing a lock file others
// may be waiting on would let two rewrites in at once). Under its lock the temporary file's
// name is the rewrite's own: a temporary file found there was left by a rewrite that ended
// before its rename, and goes, unless a rewrite of another system holds it.
//
// Under that lock the rewrite also locks the results file, far past its end (a lock of Windows
// keeps everyone from the bytes it covers): where the rewrites of another system lock the whole
// file and their locks reach Windows (Samba, an NFS client, Wine), each waits for the other.
// That lock is held up to the rename, and through it where the rename of Windows 10 replaces a
// file held open; the classic rename needs the file closed first, and a rewrite of another
// system may come in between.
//
// The new file is written, put on the disk (FlushFileBuffers) and renamed over the file by its
// own handle, so that only the file written can take the name; the name holds the whole old
// file or the whole new one at every moment. LockFileEx, FlushFileBuffers and the rename by
// handle go to the server on a network share.

namespace nopeustesti {

namespace {

constexpr auto kLockRetryInterval = std::chrono::milliseconds(5);
// The longest wait for another program to close the file so that the classic rename can replace
// it: a longer wait for the lock is for other saves, not for a viewer that keeps the file open,
// and the lock is held all the while.
constexpr std::chrono::milliseconds kLongestRenameWait = std::chrono::seconds(10);
// The attributes of the file that the new one takes over.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

[[noreturn]] void fail(FailureKind kind) {
  throw Failure(kind);
}

// Whether the lock was had; a lock that the system refuses fails, naming the file.
bool locked(HANDLE file, LockRange range, const std::string& path) {
  const int outcome = lockWithoutWaiting(file, range);
  if (outcome == kHeldElsewhere) return false;
  if (outcome != kLocked) throw Failure(failureKindOf(outcome), path);
  return true;
}

}  // namespace

// The rewrite as this system holds it: the folder's lock file, locked; what the file was when
// the lock was had; and the temporary file, held open from its creation to the rename.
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
  bool lockOnce(const std::string& named_path);
  bool removeLeftTemporary(const std::wstring& wide_temporary);
  // The file the name leads to now, its handle closed again: one left open would stop the
  // classic rename.
  std::optional<FileIdentity> identityAtName() const;
  // Fails with at_deadline once the deadline has passed.
  void waitBeforeTrying(std::chrono::steady_clock::time_point deadline,
                        const Failure& at_deadline) const;
  void releaseTemporary();
  void unlock();

  ReplacementSettings settings_;
  std::string temporary_name_;
  std::string file_path_;
  std::wstring wide_file_path_;
  std::string temporary_path_;
  FileHandle lock_;
  // The results file, locked past its end.
  FileHandle file_;
  FileIdentity identity_;
  DWORD attributes_ = 0;
  FileHandle temporary_;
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
    return failure.path().empty() ? path : failure.path();
  }
}

// A folder's entries are the file system's own metadata, which NTFS keeps in its journal; a
// flush of the folder's handle puts it on the disk where the file system takes one. One that
// takes none (FAT, a share, Wine) counts as done.
int syncFolderToDisk(const FileHandle& folder) {
  if (FlushFileBuffers(handleOf(folder))) return 0;
  const int error = errorNumberOf(GetLastError());
  return error == EINVAL || error == EACCES ? 0 : error;
}

FileReplacement::Held::Held(const std::string& folder, std::string_view name,
                            std::string_view temporary_name, const ReplacementSettings& settings)
    : settings_(settings), temporary_name_(temporary_name) {
  const std::string named_path = joinedPath(folder, name);
  const auto deadline = std::chrono::steady_clock::now() + settings_.lock_wait;
  bool named_missing = false;
  file_path_ = realFileOf(named_path, &named_missing);
  while (!lockOnce(named_path)) waitBeforeTrying(deadline, Failure(FailureKind::FileLocked));
}

void FileReplacement::Held::waitBeforeTrying(std::chrono::steady_clock::time_point deadline,
                                             const Failure& at_deadline) const {
  if (settings_.wait_abandoned && settings_.wait_abandoned()) fail(FailureKind::WaitAbandoned);
  if (std::chrono::steady_clock::now() >= deadline) throw at_deadline;
  std::this_thread::sleep_for(kLockRetryInterval);
}

// One try: lock the lock file beside the real file without waiting, and under the lock look at
// the file, which no other rewrite can replace now. While the lock is held elsewhere the file
// itself is left alone: a handle open on it would hold up the other rewrite's rename.
bool FileReplacement::Held::lockOnce(const std::string& named_path) {
  const std::string lock_path =
      pathInFolder(folderPartOf(file_path_), lockNameFor(temporary_name_));
  FileHandle lock =
      openPath(wideOrFail(lock_path), GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, AtLink::Refuse,
               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_ATTRIBUTE_HIDDEN);
  if (!lock.valid()) failOnPath(errno, lock_path);
  if (!locked(handleOf(lock), LockRange::Whole, lock_path)) return false;
  RangeLock lock_held(handleOf(lock), LockRange::Whole);

  // The links may have changed while this waited: then the lock is another folder's.
  bool again_missing = false;
  if (std::string now = realFileOf(named_path, &again_missing); now != file_path_) {
    file_path_ = std::move(now);
    return false;
  }
  wide_file_path_ = wideOrFail(file_path_);
  FileHandle file = openPath(wide_file_path_, GENERIC_READ, OPEN_EXISTING, AtLink::Refuse);
  bool created = false;
  if (!file.valid() && errno == ENOENT && again_missing) {
    // Made empty, as on the other systems, so that the rewrite reads a file like any other; it
    // goes again if the rewrite does not happen.
    file = openPath(wide_file_path_, GENERIC_READ | GENERIC_WRITE, CREATE_NEW, AtLink::Refuse);
    if (!file.valid() && errno == EEXIST) return false;  // a program that does not lock made it
    created = file.valid();
  }
  if (!file.valid()) failOnPath(errno, file_path_);
  // A rewrite of another system holds the file.
  if (!locked(handleOf(file), LockRange::PastTheEnd, file_path_)) return false;
  RangeLock file_held(handleOf(file), LockRange::PastTheEnd);
  const std::optional<FileFacts> facts = factsOf(handleOf(file));
  if (!facts || (facts->attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    fail(FailureKind::NotRegularFile);
  }
  const bool hard_linked = facts->links > 1;
  // Marked read-only on purpose: the rename would be refused anyway.
  const bool read_only = (facts->attributes & FILE_ATTRIBUTE_READONLY) != 0;
  if (hard_linked || read_only) {
    if (created) removeOpenFile(handleOf(file));
    fail(hard_linked ? FailureKind::HardLinked : FailureKind::AccessRefused);
  }
  lock_held.keep();
  file_held.keep();
  lock_ = std::move(lock);
  file_ = std::move(file);
  created_ = created;
  identity_ = facts->identity;
  attributes_ = facts->attributes & kKeptAttributes;
  return true;
}

FileReplacement::Held::~Held() {
  releaseTemporary();
  unlock();
}

void FileReplacement::Held::releaseTemporary() {
  if (!temporary_.valid()) return;
  unlockRange(handleOf(temporary_), LockRange::PastTheEnd);
  // By its handle: whatever the name leads to now, only this rewrite's file goes.
  if (!replaced_) removeOpenFile(handleOf(temporary_));
  temporary_.reset();
}

void FileReplacement::Held::unlock() {
  if (!lock_.valid()) return;
  if (created_ && !replaced_) {
    // Removed only while it is still the empty file made for the rewrite, before the unlock
    // lets another rewrite in.
    const FileHandle file =
        openPath(wide_file_path_, GENERIC_READ | DELETE, OPEN_EXISTING, AtLink::Open);
    const std::optional<FileFacts> facts = file.valid() ? factsOf(handleOf(file)) : std::nullopt;
    if (facts && facts->identity == identity_ && facts->size == 0) removeOpenFile(handleOf(file));
  }
  if (file_.valid()) {
    unlockRange(handleOf(file_), LockRange::PastTheEnd);
    file_.reset();
  }
  unlockRange(handleOf(lock_), LockRange::Whole);
  lock_.reset();
}

FileHandle FileReplacement::Held::openForReading() {
  FileHandle file = openPath(wide_file_path_, GENERIC_READ, OPEN_EXISTING, AtLink::Refuse);
  if (!file.valid()) failOnPath(errno, file_path_);
  if (identityOfHandle(handleOf(file)) != identity_) fail(FailureKind::AccessRefused);
  return file;
}

FileHandle FileReplacement::Held::createTemporary() {
  if (temporary_.valid()) {
    // Already this rewrite's: it starts anew.
    if (!SetFilePointerEx(handleOf(temporary_), LARGE_INTEGER{}, nullptr, FILE_BEGIN) ||
        !SetEndOfFile(handleOf(temporary_))) {
      fail(failureKindOf(errorFromLastError()));
    }
  } else {
    temporary_path_ = pathInFolder(folderPartOf(file_path_), temporary_name_);
    const std::wstring wide = wideOrFail(temporary_path_);
    const auto deadline = std::chrono::steady_clock::now() + settings_.lock_wait;
    for (;;) {
      // Shared for reading alone: no other program writes into it or takes its name meanwhile.
      FileHandle made =
          openPath(wide, GENERIC_READ | GENERIC_WRITE | DELETE, CREATE_NEW, AtLink::Open,
                   FILE_SHARE_READ, attributes_ != 0 ? attributes_ : FILE_ATTRIBUTE_NORMAL);
      // Locked as the rewrites of other systems lock theirs, so that they leave it alone.
      if (made.valid() && locked(handleOf(made), LockRange::PastTheEnd, temporary_path_)) {
        temporary_ = std::move(made);
        break;
      }
      if (made.valid()) {
        removeOpenFile(handleOf(made));
        continue;
      }
      const int error = errno;
      if (error == EEXIST) {
        if (!removeLeftTemporary(wide)) {
          waitBeforeTrying(deadline, Failure(FailureKind::TemporaryFileHeld, temporary_path_));
        }
        continue;
      }
      // A file removed while another program still holds it keeps its name until that one
      // closes it; a name that is not there was refused by the folder.
      if (error != EACCES || GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES ||
          GetLastError() != ERROR_ACCESS_DENIED) {
        throw Failure(failureKindOnPath(error, temporary_path_), temporary_path_);
      }
      waitBeforeTrying(deadline, Failure(FailureKind::TemporaryFileHeld, temporary_path_));
    }
  }
  HANDLE writer = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), handleOf(temporary_), GetCurrentProcess(), &writer, 0,
                       FALSE, DUPLICATE_SAME_ACCESS)) {
    fail(failureKindOf(errorFromLastError()));
  }
  return FileHandle(nativeOf(writer));
}

// A temporary file left by a rewrite that ended before its rename: removed, a link in its
// place as the link itself; false while a rewrite of another system holds it locked. What stops
// the removal is named in the failure: it is a file the user may have to remove.
bool FileReplacement::Held::removeLeftTemporary(const std::wstring& wide_temporary) {
  FileHandle left = openPath(wide_temporary, GENERIC_READ | DELETE, OPEN_EXISTING, AtLink::Open);
  // Another user's file that this one may not read: nothing to ask for a lock.
  if (!left.valid() && errno == EACCES) {
    left = openPath(wide_temporary, DELETE, OPEN_EXISTING, AtLink::Open);
  } else if (left.valid() && !isLink(handleOf(left)) &&
             GetFileType(handleOf(left)) == FILE_TYPE_DISK) {
    if (!locked(handleOf(left), LockRange::PastTheEnd, temporary_path_)) return false;
    unlockRange(handleOf(left), LockRange::PastTheEnd);
  }
  if (!left.valid()) {
    if (errno == ENOENT) return true;  // gone since
    failOnPath(errno, temporary_path_);
  }
  if (!removeOpenFile(handleOf(left))) failOnPath(errorFromLastError(), temporary_path_);
  return true;
}

std::optional<FileIdentity> FileReplacement::Held::identityAtName() const {
  const FileHandle named =
      openPath(wide_file_path_, FILE_READ_ATTRIBUTES, OPEN_EXISTING, AtLink::Refuse);
  if (!named.valid()) return std::nullopt;
  return identityOfHandle(handleOf(named));
}

int FileReplacement::Held::replace() {
  if (!temporary_.valid()) fail(FailureKind::FileNotFound);
  if (settings_.before_rename) settings_.before_rename();
  // Replaced since it was locked: by a rewrite of another system, whose lock this one did not
  // meet (see the top). Its records are not in this copy, so the copy must not take its place.
  if (identityAtName() != identity_) fail(FailureKind::FileLocked);
  int error = renameReplacingOpenFile(handleOf(temporary_), wide_file_path_);
  if (error == kRenameNotOffered) {
    // The classic rename waits for every handle of the file to close, this one's first.
    unlockRange(handleOf(file_), LockRange::PastTheEnd);
    file_.reset();
    error = renameClassic(
        handleOf(temporary_), wide_file_path_,
        std::chrono::steady_clock::now() + std::min(settings_.lock_wait, kLongestRenameWait));
  }
  if (error != 0) failRename(error, temporary_path_, file_path_);
  replaced_ = true;
  // The rename is the file's own metadata as well: its flush puts it on the disk.
  const int flushed = FlushFileBuffers(handleOf(temporary_)) ? 0 : errorNumberOf(GetLastError());
  releaseTemporary();
  if (flushed != 0 && flushed != EINVAL) return flushed;
  const std::optional<std::wstring> folder = widePath(folderPartOf(file_path_));
  if (!folder) return errno;
  const FileHandle folder_handle =
      openPath(*folder, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, AtLink::Follow);
  if (!folder_handle.valid()) return 0;  // a folder that may not be written cannot be flushed
  return settings_.sync_folder(folder_handle);
}

}  // namespace nopeustesti
