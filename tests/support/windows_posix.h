#pragma once

// The few POSIX calls with which the tests set up their fixtures (the environment, scratch
// folders), in their Windows forms: the tests' Windows build includes this before everything
// else, so that the tests stay as they are on both systems. The program's own code never sees
// it.
#ifdef _WIN32

#include <direct.h>
#include <io.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>

inline int setenv(const char* name, const char* value, int overwrite) {
  if (overwrite == 0 && std::getenv(name) != nullptr) return 0;
  return _putenv_s(name, value) == 0 ? 0 : -1;
}

// Windows has no empty variable: setting one to nothing removes it.
inline int unsetenv(const char* name) {
  return _putenv_s(name, "") == 0 ? 0 : -1;
}

// Folders have no permission bits there; mode is what a POSIX caller asks for and is not kept.
inline int mkdir(const char* path, int /*mode*/) {
  return _mkdir(path);
}

inline char* mkdtemp(char* pattern) {
  const std::size_t length = std::strlen(pattern);
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (_mktemp_s(pattern, length + 1) != 0) return nullptr;
    if (_mkdir(pattern) == 0) return pattern;
    if (errno != EEXIST) return nullptr;
    std::memcpy(pattern + length - 6, "XXXXXX", 6);
  }
  return nullptr;
}

#endif
