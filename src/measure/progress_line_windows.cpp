#include <io.h>
#include <windows.h>

#include "measure/progress_line.h"

namespace nopeustesti {

bool isTerminal(std::FILE* stream) {
  const intptr_t handle = ::_get_osfhandle(::_fileno(stream));
  DWORD mode = 0;
  return handle != -1 && ::GetConsoleMode(reinterpret_cast<HANDLE>(handle), &mode) != 0;
}

int terminalColumns(std::FILE* stream) {
  const intptr_t handle = ::_get_osfhandle(::_fileno(stream));
  CONSOLE_SCREEN_BUFFER_INFO console{};
  if (handle == -1 || !::GetConsoleScreenBufferInfo(reinterpret_cast<HANDLE>(handle), &console)) {
    return 0;
  }
  // The window's width, not the buffer's, which may be far wider than what shows.
  return console.srWindow.Right - console.srWindow.Left + 1;
}

}  // namespace nopeustesti
