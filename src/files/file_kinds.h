#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "files/file_system.h"

namespace nopeustesti {

// Why what a name leads to is no file to read, in the user's language, or nothing when it is a
// regular file (a link to one is one) or a folder, which is no file at all. Neither is opened,
// so a FIFO or a device never makes the caller wait. The system's part of the file layer.
std::optional<std::string> whyNoFileToRead(const std::string& path);

// What a name leads to, following links, without opening it for reading: its identity and
// whether it is a folder, or the error number (<cerrno>) when it cannot be looked at. The
// system's part of the file layer.
struct LookedAt {
  int error = 0;
  bool folder = false;
  FileIdentity identity;
};
LookedAt lookAt(const std::string& path);

// A name as the program keeps it (UTF-8 on Windows, the bytes on POSIX systems) and as
// std::filesystem takes it, each way: on Windows the narrow forms speak the code page, so every
// name that crosses goes through these. The system's part of the file layer.
std::filesystem::path systemPathOf(const std::string& name);
std::string nameOfSystemPath(const std::filesystem::path& path);

}  // namespace nopeustesti
