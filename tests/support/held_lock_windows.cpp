#include "support/held_lock.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdint>

namespace nopeustesti::testing {

namespace {

// Where a save on Windows locks a results file or its temporary file: one byte far past the
// end (src/files/windows/open_files.cpp), so that readers are not shut out.
constexpr std::uint64_t kPastTheEnd = std::uint64_t{1} << 62;

std::wstring wide(const std::string& text) {
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring result(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(),
                      length);
  return result;
}

}  // namespace

HeldLock::HeldLock(const std::string& path) {
  const HANDLE file = CreateFileW(wide(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  // The descriptor owns the handle from here on: closing it closes the handle and its lock.
  fd_ = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDWR | _O_BINARY);
  if (fd_ < 0) {
    CloseHandle(file);
    return;
  }
  OVERLAPPED at{};
  at.OffsetHigh = static_cast<DWORD>(kPastTheEnd >> 32);
  held_ = LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != 0;
}

HeldLock::~HeldLock() {
  if (fd_ >= 0) ::_close(fd_);
}

}  // namespace nopeustesti::testing
