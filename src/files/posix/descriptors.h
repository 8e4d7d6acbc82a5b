#pragma once

#include <sys/stat.h>

#include <cstdint>

#include "files/file_system.h"

namespace nopeustesti {

// A file handle is a descriptor on this system.
inline int descriptorOf(const FileHandle& file) {
  return static_cast<int>(file.native());
}

// open(2) and openat(2), tried again when a signal interrupts them: the descriptor, or -1 with
// the error number in errno.
int openRetrying(const char* path, int flags, int mode = 0666);
int openAtRetrying(int folder_fd, const char* name, int flags, int mode = 0666);

inline FileIdentity identityOf(const struct stat& status) {
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

}  // namespace nopeustesti
