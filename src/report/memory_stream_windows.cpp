#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdlib>

#include "report/memory_stream.h"

namespace nopeustesti {

namespace {

// A file in the user's temporary folder that no other process may open, kept in the cache where
// the system can, and deleted when its last handle closes (also when this process is killed).
std::FILE* temporaryStream() {
  wchar_t folder[MAX_PATH + 1] = {};
  wchar_t path[MAX_PATH + 1] = {};
  if (::GetTempPathW(MAX_PATH + 1, folder) == 0 ||
      ::GetTempFileNameW(folder, L"nop", 0, path) == 0) {
    errno = EIO;
    return nullptr;
  }
  const HANDLE file = ::CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    ::DeleteFileW(path);
    errno = EIO;
    return nullptr;
  }
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDWR | _O_BINARY);
  if (fd < 0) {
    ::CloseHandle(file);
    return nullptr;
  }
  std::FILE* stream = ::_fdopen(fd, "w+b");
  if (stream == nullptr) ::_close(fd);
  return stream;
}

}  // namespace

MemoryStream::MemoryStream() : stream_(temporaryStream()) {}

MemoryStream::~MemoryStream() {
  if (stream_ != nullptr) std::fclose(stream_);
  std::free(bytes_);
}

bool MemoryStream::take(std::string* text, int* error) {
  // A write that failed left its error number.
  if (stream_ == nullptr || std::ferror(stream_) != 0) {
    *error = errno;
    return false;
  }
  errno = 0;
  if (std::fflush(stream_) != 0) {
    *error = errno;
    return false;
  }
  const long end = std::ftell(stream_);
  std::string taken(end > 0 ? static_cast<std::size_t>(end) : 0, '\0');
  errno = 0;
  if (end < 0 || std::fseek(stream_, 0, SEEK_SET) != 0 ||
      std::fread(taken.data(), 1, taken.size(), stream_) != taken.size() ||
      std::fseek(stream_, 0, SEEK_END) != 0) {
    *error = errno;
    return false;
  }
  *text = std::move(taken);
  return true;
}

}  // namespace nopeustesti
