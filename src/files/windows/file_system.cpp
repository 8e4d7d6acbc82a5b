#include "files/file_system.h"

#include <aclapi.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "files/windows/win32.h"

namespace nopeustesti {

namespace {

// One call of ReadFile or WriteFile takes a DWORD of bytes; a gigabyte keeps far from its end.
constexpr std::size_t kLargestCall = std::size_t{1} << 30;

DWORD callSize(std::size_t size) {
  return static_cast<DWORD>(std::min(size, kLargestCall));
}

// What an unfinished read says at the end of a pipe or a file, where a descriptor reads 0.
bool isEndOfData(DWORD error) {
  return error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF;
}

// The identity of the program's user, as its token tells it, and the owner its new files get
// (the Administrators group, for a program run as administrator).
bool isThisUser(PSID owner) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return true;
  bool same = false;
  for (const TOKEN_INFORMATION_CLASS asked : {TokenUser, TokenOwner}) {
    DWORD size = 0;
    GetTokenInformation(token, asked, nullptr, 0, &size);
    if (size == 0) continue;
    const auto buffer = std::make_unique<unsigned char[]>(size);
    if (!GetTokenInformation(token, asked, buffer.get(), size, &size)) continue;
    const PSID sid = asked == TokenUser ? reinterpret_cast<TOKEN_USER*>(buffer.get())->User.Sid
                                        : reinterpret_cast<TOKEN_OWNER*>(buffer.get())->Owner;
    same = same || EqualSid(sid, owner);
  }
  CloseHandle(token);
  return same;
}

}  // namespace

void FileHandle::closeKeepingError(Native native) {
  const int saved_errno = errno;
  const DWORD saved_error = GetLastError();
  CloseHandle(reinterpret_cast<HANDLE>(native));
  SetLastError(saved_error);
  errno = saved_errno;
}

FileHandle openToRead(const std::string& path) {
  const std::optional<std::wstring> wide = widePath(path);
  if (!wide) return {};
  return openPath(*wide, GENERIC_READ, OPEN_EXISTING, AtLink::Follow);
}

FileHandle openToWrite(const std::string& path) {
  const std::optional<std::wstring> wide = widePath(path);
  if (!wide) return {};
  // Never CREATE_ALWAYS, which would empty the file a link leads to before it could be told.
  FileHandle file = openPath(*wide, GENERIC_WRITE, OPEN_ALWAYS, AtLink::Refuse);
  if (!file.valid()) {
    // A folder under the name refuses a writer as a file that may not be written would.
    const DWORD attributes = GetFileAttributesW(wide->c_str());
    if (errno == EACCES && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      errno = EISDIR;
    }
    return file;
  }
  const std::optional<FileStatus> status = statusOf(file);
  if (status && status->regular && status->size > 0 && !SetEndOfFile(handleOf(file))) {
    errorFromLastError();
    return {};
  }
  return file;
}

std::optional<FileStatus> statusOf(const FileHandle& file) {
  const HANDLE handle = handleOf(file);
  const DWORD type = GetFileType(handle);
  if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) {
    errorFromLastError();
    return std::nullopt;
  }
  // A console, a device such as NUL, a pipe: nothing that ends or can be replaced.
  if (type != FILE_TYPE_DISK) return FileStatus{false, 0};
  BY_HANDLE_FILE_INFORMATION about;
  if (!GetFileInformationByHandle(handle, &about)) {
    // A volume or a disk opened by its device name: no file.
    if (GetLastError() == ERROR_INVALID_PARAMETER) return FileStatus{false, 0};
    errorFromLastError();
    return std::nullopt;
  }
  const bool regular = (about.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  const std::uint64_t size =
      (static_cast<std::uint64_t>(about.nFileSizeHigh) << 32) | about.nFileSizeLow;
  return FileStatus{regular, size};
}

// Every open of this system waits: a pipe's open is no different.
int makeWaiting(const FileHandle&) {
  return 0;
}

std::ptrdiff_t readSome(const FileHandle& file, char* into, std::size_t size) {
  DWORD count = 0;
  if (!ReadFile(handleOf(file), into, callSize(size), &count, nullptr)) {
    if (isEndOfData(GetLastError())) return 0;
    errorFromLastError();
    return -1;
  }
  return static_cast<std::ptrdiff_t>(count);
}

// A read at an offset moves the position of a handle opened for waiting reads, so the position
// is put back afterwards.
std::ptrdiff_t readAt(const FileHandle& file, char* into, std::size_t size, std::uint64_t offset) {
  const HANDLE handle = handleOf(file);
  LARGE_INTEGER position{};
  if (!SetFilePointerEx(handle, LARGE_INTEGER{}, &position, FILE_CURRENT)) {
    errorFromLastError();
    return -1;
  }
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD count = 0;
  const bool read = ReadFile(handle, into, callSize(size), &count, &at);
  const DWORD error = GetLastError();
  SetFilePointerEx(handle, position, nullptr, FILE_BEGIN);
  if (!read) {
    if (isEndOfData(error)) return 0;
    errno = errorNumberOf(error);
    return -1;
  }
  return static_cast<std::ptrdiff_t>(count);
}

int writeAll(const FileHandle& file, const char* data, std::size_t size) {
  while (size > 0) {
    DWORD written = 0;
    if (!WriteFile(handleOf(file), data, callSize(size), &written, nullptr)) {
      return errorNumberOf(GetLastError());
    }
    if (written == 0) return ENOSPC;
    data += written;
    size -= written;
  }
  return 0;
}

int syncToDisk(const FileHandle& file) {
  const HANDLE handle = handleOf(file);
  // The flush of a pipe would wait until its reader has read everything, and a console or a
  // device has nothing to put on a disk.
  if (GetFileType(handle) != FILE_TYPE_DISK) return EINVAL;
  if (FlushFileBuffers(handle)) return 0;
  const DWORD error = GetLastError();
  // A handle open for reading only, as a folder's: nothing of it is held back.
  if (error == ERROR_ACCESS_DENIED) return EINVAL;
  return errorNumberOf(error);
}

int closeReporting(FileHandle file) {
  if (!CloseHandle(reinterpret_cast<HANDLE>(file.release()))) return errorNumberOf(GetLastError());
  return 0;
}

bool ownedByAnotherUser(const std::string& path) {
  const std::optional<std::wstring> wide = widePath(path);
  if (!wide) return false;
  const FileHandle file = openPath(*wide, READ_CONTROL, OPEN_EXISTING, AtLink::Open);
  if (!file.valid()) return false;
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(handleOf(file), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                      nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  const bool another = owner != nullptr && !isThisUser(owner);
  LocalFree(descriptor);
  return another;
}

}  // namespace nopeustesti
