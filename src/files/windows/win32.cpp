/*
 * Carries paths, handles and errors between the UTF-8 strings and errno numbers of the callers and
 * the wide calls of Windows. A path goes through widePath into openPath, and comes back from a
 * handle through finalPathOf and utf8Of; the helpers that cut and join paths work on the text
 * alone, without asking the disk. A failed open or conversion to wide leaves its number in errno,
 * to be read before another call changes it.
 */
#include "files/windows/win32.h"

#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

namespace nopeustesti {

namespace {

// A virus scanner or an indexer holds a file it looks into for some milliseconds, and opens it
// without sharing it.
constexpr auto kSharingWait = std::chrono::seconds(1);
constexpr auto kRetryInterval = std::chrono::milliseconds(10);

// Windows' own numbers, which the compiler's headers give only for later targets than this one.
constexpr DWORD kErrorStoppedOnSymlink = 681;
constexpr DWORD kErrorDiskQuotaExceeded = 1295;

// Room for a name of 8.3 under a folder of the old limit's length.
constexpr std::size_t kOldPathLimit = MAX_PATH - 12;

// The root that a path starts at, in bytes: "C:\" is 3, "C:" 2, "\" 1, "\\server\share\" all
// of it, a relative path 0.
std::size_t rootLengthOf(const std::string& path) {
  std::size_t at = 0;
  if (path.size() >= 4 && isSeparator(path[0]) && isSeparator(path[1]) &&
      (path[2] == '?' || path[2] == '.') && isSeparator(path[3])) {
    at = 4;  // "\\?\" and "\\.\"
    // After "\\?\UNC\" the server's name starts at 8, and the loop for shares goes on from there.
    if (path.compare(at, 4, "UNC\\") == 0)
      at += 4;
    else if (path.size() < at + 2 || path[at + 1] != ':') {
      // A device's name: its root is the device.
      const std::size_t end = path.find_first_of("/\\", at);
      return end == std::string::npos ? path.size() : end + 1;
    }
  } else if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) {
    at = 2;
  } else {
    if (path.size() >= 2 && path[1] == ':') {
      return path.size() >= 3 && isSeparator(path[2]) ? 3 : 2;
    }
    return !path.empty() && isSeparator(path[0]) ? 1 : 0;
  }
  // A drive behind the prefix: the root of "\\?\C:\a" is 7 bytes, that of "\\?\C:" is 6.
  if (at == 4 && path.size() >= 6 && path[5] == ':') {
    return path.size() >= 7 && isSeparator(path[6]) ? 7 : 6;
  }
  // A share: its server and its name.
  for (int steps = 0; steps < 2 && at < path.size(); ++steps) {
    // In "\\server\share\a" this moves from 2 to 9 and then to 15, past the separator after the
    // share.
    const std::size_t end = path.find_first_of("/\\", at);
    at = end == std::string::npos ? path.size() : end + 1;
  }
  return at;
}

}  // namespace

// Callers choose their next step by these groups, so moving a code changes what they do. ENOENT is
// kept for a missing last step, which realFileOf takes for a first rewrite; EINVAL makes the
// look-up of an output try a console, and passes for success after a sync. A code not listed
// becomes EIO.
int errorNumberOf(DWORD error) {
  switch (error) {
    case ERROR_SUCCESS:
      return 0;
    case ERROR_FILE_NOT_FOUND:
      return ENOENT;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_DIRECTORY:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return ENOTDIR;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_PRIVILEGE_NOT_HELD:
    case ERROR_DELETE_PENDING:
    case ERROR_CURRENT_DIRECTORY:
    case ERROR_NETWORK_ACCESS_DENIED:
    case ERROR_PIPE_BUSY:
      return EACCES;
    case ERROR_CANT_RESOLVE_FILENAME:  // links in a loop
    case kErrorStoppedOnSymlink:
      return ELOOP;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case kErrorDiskQuotaExceeded:
      return kQuotaExceededError;
    case ERROR_FILE_TOO_LARGE:
      return EFBIG;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_NO_UNICODE_TRANSLATION:
      return EILSEQ;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    case ERROR_NOT_READY:
    case ERROR_NO_MEDIA_IN_DRIVE:
      return kNoMediumError;
    case ERROR_DEV_NOT_EXIST:
    case ERROR_NETNAME_DELETED:
    case ERROR_UNEXP_NET_ERR:
      return ENXIO;
    case ERROR_INVALID_FUNCTION:
    case ERROR_INVALID_PARAMETER:
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_HANDLE:
      return EINVAL;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return EPIPE;
    default:
      return EIO;
  }
}

// To be called right after the failed call, since another Windows call may overwrite the last
// error.
int errorFromLastError() {
  errno = errorNumberOf(GetLastError());
  return errno;
}

std::optional<std::wstring> widePath(const std::string& path) {
  std::wstring wide;
  if (!path.empty()) {
    const int size = static_cast<int>(path.size());
    // This first call only counts the units. Invalid UTF-8 is refused, because replacing the bad
    // bytes would name another file.
    const int length =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), size, nullptr, 0);
    if (length <= 0) {
      errno = EILSEQ;
      return std::nullopt;
    }
    wide.resize(static_cast<std::size_t>(length));
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), size, wide.data(), length);
  }
  // Below 248 units (MAX_PATH, 260, less 12) a path goes to Windows as it is, and so does one that
  // already has a prefix, whatever its length.
  if (wide.size() < kOldPathLimit || wide.starts_with(L"\\\\?\\") || wide.starts_with(L"\\\\.\\")) {
    return wide;
  }
  // Behind "\\?\" Windows takes a path literally, without a current folder, ".." or forward
  // slashes, so the path is made full before the prefix is added.
  std::wstring full(wide.size() + MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) {
      errorFromLastError();
      return std::nullopt;
    }
    // On success the length leaves out the closing zero and is below the buffer's size; otherwise
    // it is the size needed, zero included, and the call is made again.
    if (length < full.size()) {
      full.resize(length);
      break;
    }
    full.resize(length);
  }
  // "\\server\share\a" becomes "\\?\UNC\server\share\a", its two leading backslashes giving way to
  // the prefix.
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

std::string utf8Of(std::wstring_view wide) {
  if (wide.starts_with(L"\\\\?\\UNC\\")) {
    return "\\\\" + utf8Of(wide.substr(8));
  }
  // Only a drive's path can lose the prefix: a volume's name, "\\?\Volume{...}", needs it to be
  // found.
  if (wide.starts_with(L"\\\\?\\") && wide.size() >= 6 && wide[5] == L':') {
    wide.remove_prefix(4);
  }
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
  if (length > 0) {
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, text.data(), length, nullptr, nullptr);
  }
  return text;
}

// Never cuts into the root: "C:\a\b" gives "C:\a", "C:\a" gives "C:\", and a bare name gives ".".
// With a separator at the end the last step is empty, so "C:\a\" gives "C:\a".
std::string folderPartOf(const std::string& path) {
  const std::size_t root = rootLengthOf(path);
  std::size_t end = path.size();
  while (end > root && !isSeparator(path[end - 1])) --end;  // the last step
  while (end > root && isSeparator(path[end - 1])) --end;   // the separators before it
  if (end > root) return path.substr(0, end);
  return root > 0 ? path.substr(0, root) : std::string(".");
}

std::string pathInFolder(const std::string& folder, std::string_view name) {
  std::string path = folder;
  if (!path.empty() && !isSeparator(path.back())) {
    // The separator follows the folder's own style: a backslash if it has one anywhere, a slash
    // otherwise.
    path.push_back(path.find('\\') == std::string::npos ? '/' : '\\');
  }
  path.append(name);
  return path;
}

std::string lastStepOf(const std::string& path) {
  std::size_t start = path.size();
  // A drive without a separator also ends the step: "C:file" gives "file".
  while (start > 0 && !isSeparator(path[start - 1]) &&
         !(start == 2 && path[1] == ':' && rootLengthOf(path) == 2)) {
    --start;
  }
  return path.substr(start);
}

std::optional<FileIdentity> identityOfHandle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION about;
  if (!GetFileInformationByHandle(handle, &about)) {
    errorFromLastError();
    return std::nullopt;
  }
  // The high half is widened before the shift, as shifting 32 bits by 32 is undefined. Halves of 2
  // and 5 make 8589934597.
  return FileIdentity{
      about.dwVolumeSerialNumber,
      (static_cast<std::uint64_t>(about.nFileIndexHigh) << 32) | about.nFileIndexLow};
}

// Only a reparse point that stands for another name counts, as a symbolic link or a junction does.
// A handle that cannot be asked is taken for no link.
bool isLink(HANDLE handle) {
  FILE_ATTRIBUTE_TAG_INFO about{};
  if (!GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &about, sizeof about)) {
    return false;
  }
  return (about.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
         IsReparseTagNameSurrogate(about.ReparseTag);
}

namespace {

bool isReparsePoint(HANDLE handle) {
  FILE_ATTRIBUTE_TAG_INFO about{};
  return GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &about, sizeof about) &&
         (about.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

}  // namespace

FileHandle openPath(const std::wstring& path, DWORD access, DWORD disposition, AtLink at_link,
                    DWORD share, DWORD attributes) {
  // Without FILE_FLAG_BACKUP_SEMANTICS CreateFileW opens no folder.
  DWORD flags = attributes | FILE_FLAG_BACKUP_SEMANTICS;
  if (at_link != AtLink::Follow) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
  const auto deadline = std::chrono::steady_clock::now() + kSharingWait;
  for (;;) {
    const HANDLE handle =
        CreateFileW(path.c_str(), access, share, nullptr, disposition, flags, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      FileHandle file(nativeOf(handle));
      // Follow and Open are done here; Refuse has opened the reparse point itself and must still
      // tell a link from the other kinds.
      if (at_link != AtLink::Refuse || !isReparsePoint(handle)) return file;
      if (isLink(handle)) {
        errno = ELOOP;
        return {};
      }
      // Another kind of reparse point, a placeholder of a file kept in a cloud, say: opened
      // anew as the same file, through whatever its reparse point stands for.
      const HANDLE again = ReOpenFile(handle, access, share, FILE_FLAG_BACKUP_SEMANTICS);
      if (again == INVALID_HANDLE_VALUE) {
        errorFromLastError();
        return {};
      }
      return FileHandle(nativeOf(again));
    }
    const DWORD error = GetLastError();
    // Only a sharing violation is waited out, and the clock is read after the try, so at least one
    // try is made.
    if (error != ERROR_SHARING_VIOLATION || std::chrono::steady_clock::now() >= deadline) {
      errno = errorNumberOf(error);
      return {};
    }
    std::this_thread::sleep_for(kRetryInterval);
  }
}

std::optional<std::string> finalPathOf(HANDLE handle) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) {
      errorFromLastError();
      return std::nullopt;
    }
    // As in widePath, a length not below the buffer's size is the size to try next.
    if (length < path.size()) {
      path.resize(length);
      return utf8Of(path);
    }
    path.resize(length);
  }
}

std::string lockNameFor(std::string_view temporary_name) {
  // "results.tmp" gives "results.lck"; without a dot, substr takes the whole name and the ending
  // is just added.
  const std::size_t dot = temporary_name.rfind('.');
  std::string name(temporary_name.substr(0, dot));
  name += ".lck";
  return name;
}

}  // namespace nopeustesti
