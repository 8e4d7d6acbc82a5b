#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "launch/command_line.h"
#include "launch/program_settings.h"
#include "launch/system_start.h"
#include "measure/measure_mode.h"

namespace nopeustesti {

// What the program does once the options are read.
struct Launch {
  std::optional<int> exit_status;  // it ends here, with this status
  ProgramSettings program;         // otherwise the window opens, and its program runs so
  WindowRenderer renderer = WindowRenderer::Surface;  // how the window draws
};

// What the program was built as: with its window (the package nopeustesti), or for the terminal
// modes alone (nopeustesti-nox, built with NOPEUSTESTI_WINDOW off: no SDL, X11 or cairo).
enum class Build { WithWindow, TerminalOnly };

// Acts on the command line before any window opens: prints the help or the version on out, or
// a usage error with its hint on err, and otherwise makes the results folder the options name
// the current directory; the measuring and table modes then run there without a window.
// Ends with the exit status (0 after help or version, 2 after a usage error, 1 when the folder
// cannot be used or standard output could not be written, the mode's own status), or with the
// settings of the window's program. What the build cannot do ends it with 1 and a message
// naming the package that can, before any folder is entered or made: the window in a build for
// the terminal modes alone, a chart in a format that this build does not draw. Started from
// the desktop, the results folder is the data home's unless the options name one.
Launch prepareLaunch(int argc, char* argv[], std::FILE* out, std::FILE* err,
                     Build build = Build::WithWindow, StartedFrom from = StartedFrom::Terminal);

// What the options ask of the measuring mode, with the results folder as the user named it
// ("" for the current directory), and of the window's program.
MeasureRequest measureRequestFor(const CommandLineOptions& options, std::string shown_folder);
ProgramSettings programSettingsFor(const CommandLineOptions& options, std::string shown_folder);

}  // namespace nopeustesti
