// windows.h first: shellapi.h needs what it declares.
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>

#include "launch/standard_descriptors.h"
#include "launch/system_start.h"
#include "text/wide_text.h"

namespace nopeustesti {

namespace {

constexpr DWORD kOutputs[2] = {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};

bool onTheConsole(DWORD which) {
  DWORD mode = 0;
  return ::GetConsoleMode(::GetStdHandle(which), &mode) != 0;
}

// Explorer and the Start menu give a console program a console of its own, holding it alone; a
// terminal's shell shares its own, and a script that reads the output redirects it.
bool startedFromTheDesktop() {
  DWORD processes[2] = {};
  if (::GetConsoleProcessList(processes, 2) != 1) return false;
  return onTheConsole(STD_INPUT_HANDLE) && onTheConsole(STD_OUTPUT_HANDLE) &&
         onTheConsole(STD_ERROR_HANDLE);
}

}  // namespace

SystemStart startOnThisSystem(int argc, char* argv[]) {
  SystemStart start;
  // The C runtime's argv is in the code page: the wide command line holds every name.
  int count = 0;
  if (wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count)) {
    for (int i = 0; i < count; ++i) start.arguments.push_back(utf8FromWide(wide[i]));
    ::LocalFree(wide);
  } else {
    start.arguments.assign(argv, argv + argc);
  }
  takeClosedStandardDescriptors();
  ::_setmode(::_fileno(stdout), _O_BINARY);
  ::_setmode(::_fileno(stderr), _O_BINARY);
  start.from = startedFromTheDesktop() ? StartedFrom::Desktop : StartedFrom::Terminal;
  start.console_code_page = ::GetConsoleOutputCP();
  if (start.console_code_page != 0) ::SetConsoleOutputCP(CP_UTF8);
  for (int i = 0; i < 2; ++i) {
    const HANDLE output = ::GetStdHandle(kOutputs[i]);
    DWORD mode = 0;
    if (!::GetConsoleMode(output, &mode)) continue;
    start.output_modes[i] = mode;
    start.modes_changed[i] =
        (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) == 0 &&
        ::SetConsoleMode(output, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
  }
  return start;
}

void leaveConsoleForTheWindow(SystemStart& start) {
  if (start.from != StartedFrom::Desktop) return;
  // The console is this program's alone: nothing of it needs putting back.
  start.console_code_page = 0;
  start.modes_changed[0] = start.modes_changed[1] = false;
  ::FreeConsole();
}

void finishOnThisSystem(const SystemStart& start) {
  std::fflush(stdout);
  std::fflush(stderr);
  for (int i = 0; i < 2; ++i) {
    if (start.modes_changed[i]) {
      ::SetConsoleMode(::GetStdHandle(kOutputs[i]), start.output_modes[i]);
    }
  }
  if (start.console_code_page != 0) ::SetConsoleOutputCP(start.console_code_page);
}

}  // namespace nopeustesti
