#pragma once

#include <string>
#include <vector>

namespace nopeustesti {

// Where the program was started from, as far as it matters to it.
enum class StartedFrom {
  // A shell, a script, another program: the results file in the current directory, the
  // terminal modes printing there.
  Terminal,
  // Windows' Explorer or Start menu, which made a console for the program alone: its results
  // file in the user's own folder, as --data-home keeps it (the program's folder may not be
  // writable), unless -C names one, and no console beside the window.
  Desktop,
};

// What the system gives the program at its start, made alike on each system.
struct SystemStart {
  std::vector<std::string> arguments;  // the command line, UTF-8
  StartedFrom from = StartedFrom::Terminal;
  // What the start changed in a console it shares, to be put back at the end (Windows).
  unsigned int console_code_page = 0;
  unsigned long output_modes[2] = {};
  bool modes_changed[2] = {};
};

// The first thing main does. On Linux: SIGXFSZ and SIGPIPE ignored (a file-size limit shows as
// a failed save, a closed pipe as a write error), closed standard descriptors taken, the
// arguments as given, always from a terminal. On Windows: the arguments from the wide command
// line, standard output and error in binary mode (bytes as on Linux, no CR added), the console
// showing UTF-8 and the terminal's escape sequences (the progress line), closed standard
// handles taken, and from the desktop when the console holds this process alone and none of
// the standard handles is redirected.
SystemStart startOnThisSystem(int argc, char* argv[]);

// Just before the window opens: on Windows a console made for the program alone is let go, so
// that no console stays beside the window. Nothing on Linux.
void leaveConsoleForTheWindow(SystemStart& start);

// The last thing main does: on Windows the console's code page and modes put back as they
// were, since the console outlives the program. Nothing on Linux.
void finishOnThisSystem(const SystemStart& start);

}  // namespace nopeustesti
