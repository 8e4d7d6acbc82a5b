// The renames, removals and locks of open files (files/windows/win32.h).
#include "files/windows/win32.h"

#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

namespace nopeustesti {

namespace {

constexpr auto kRetryInterval = std::chrono::milliseconds(10);
// Windows' own numbers, which the compiler's headers give only for later targets than this one.
constexpr auto kFileDispositionInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);
constexpr auto kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);

// A rename by handle, its name given after it.
class RenameRequest {
 public:
  explicit RenameRequest(const std::wstring& new_path)
      : buffer_(sizeof(FILE_RENAME_INFO) + new_path.size() * sizeof(wchar_t)) {
    info()->RootDirectory = nullptr;
    info()->FileNameLength = static_cast<DWORD>(new_path.size() * sizeof(wchar_t));
    std::memcpy(info()->FileName, new_path.data(), info()->FileNameLength);
  }
  FILE_RENAME_INFO* info() { return reinterpret_cast<FILE_RENAME_INFO*>(buffer_.data()); }
  DWORD size() const { return static_cast<DWORD>(buffer_.size()); }

 private:
  std::vector<unsigned char> buffer_;
};

}  // namespace

int renameReplacingOpenFile(HANDLE file, const std::wstring& new_path) {
  RenameRequest rename(new_path);
  rename.info()->Flags = FILE_RENAME_FLAG_REPLACE_IF_EXISTS | FILE_RENAME_FLAG_POSIX_SEMANTICS;
  if (SetFileInformationByHandle(file, kFileRenameInfoEx, rename.info(), rename.size())) return 0;
  const DWORD error = GetLastError();
  const bool not_offered = error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED ||
                           error == ERROR_INVALID_FUNCTION || error == ERROR_CALL_NOT_IMPLEMENTED;
  return not_offered ? kRenameNotOffered : errorNumberOf(error);
}

int renameClassic(HANDLE file, const std::wstring& new_path,
                  std::chrono::steady_clock::time_point deadline) {
  RenameRequest rename(new_path);
  rename.info()->Flags = 0;
  rename.info()->ReplaceIfExists = TRUE;
  for (;;) {
    if (SetFileInformationByHandle(file, FileRenameInfo, rename.info(), rename.size())) return 0;
    const DWORD error = GetLastError();
    if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) ||
        std::chrono::steady_clock::now() >= deadline) {
      return errorNumberOf(error);
    }
    std::this_thread::sleep_for(kRetryInterval);
  }
}

int renameOver(HANDLE file, const std::wstring& new_path,
               std::chrono::steady_clock::time_point deadline) {
  const int error = renameReplacingOpenFile(file, new_path);
  return error == kRenameNotOffered ? renameClassic(file, new_path, deadline) : error;
}

namespace {

// Far past the end of any results file, and below 2^63, which Samba and Wine carry over to
// the locks of POSIX as it is.
constexpr std::uint64_t kPastTheEnd = std::uint64_t{1} << 62;

OVERLAPPED startOf(LockRange range) {
  OVERLAPPED at{};
  if (range == LockRange::PastTheEnd) at.OffsetHigh = static_cast<DWORD>(kPastTheEnd >> 32);
  return at;
}

DWORD lengthOf(LockRange range) {
  return range == LockRange::Whole ? MAXDWORD : 1;
}

}  // namespace

int lockWithoutWaiting(HANDLE file, LockRange range) {
  OVERLAPPED at = startOf(range);
  const DWORD high = range == LockRange::Whole ? MAXDWORD : 0;
  if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, lengthOf(range),
                 high, &at)) {
    return kLocked;
  }
  const DWORD error = GetLastError();
  if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) return kHeldElsewhere;
  return errorNumberOf(error);
}

void unlockRange(HANDLE file, LockRange range) {
  OVERLAPPED at = startOf(range);
  UnlockFileEx(file, 0, lengthOf(range), range == LockRange::Whole ? MAXDWORD : 0, &at);
}

bool removeOpenFile(HANDLE file) {
  // Where the file system has it, the name goes at once, while other handles stay open.
  FILE_DISPOSITION_INFO_EX at_once{FILE_DISPOSITION_FLAG_DELETE |
                                   FILE_DISPOSITION_FLAG_POSIX_SEMANTICS};
  if (SetFileInformationByHandle(file, kFileDispositionInfoEx, &at_once, sizeof at_once)) {
    return true;
  }
  FILE_DISPOSITION_INFO at_close{TRUE};
  return SetFileInformationByHandle(file, FileDispositionInfo, &at_close, sizeof at_close);
}

}  // namespace nopeustesti
