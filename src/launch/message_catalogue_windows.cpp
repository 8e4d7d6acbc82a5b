/*
 * Asks Windows for the program's path with a buffer that grows until it fits; a missing display is
 * never reported.
 */
#include <windows.h>

#include <filesystem>
#include <string>

#include "launch/message_catalogue.h"

namespace nopeustesti {

std::filesystem::path runningProgramFile() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD size = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (size == 0) return {};
    // A size equal to the buffer's means a path cut short, so the buffer doubles and the call is
    // repeated.
    if (size < path.size()) return std::filesystem::path(path.substr(0, size));
    path.resize(path.size() * 2);
  }
}

std::optional<std::string> missingDisplayMessage() {
  return std::nullopt;
}

}  // namespace nopeustesti
