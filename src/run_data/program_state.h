#pragma once

#include <string>

#include "console/console.h"
#include "files/files.h"
#include "run_data/phase_times.h"
#include "run_data/run_stamps.h"

namespace nopeustesti {

// What the comparison table keeps from one page to the next.
struct TableState {
  int recordCount = 0;
  int scrollOffset = 0;
  bool pageFull = false;
};

// Everything the window's program keeps between screens: the program thread's only mutable
// state (the window's thread keeps its own in SdlWindow and the mailboxes).
struct ProgramState {
  explicit ProgramState(Platform& platform, std::string folder = ".")
      : console(platform), files(std::move(folder)) {}

  Console console;
  // The results file's channels, named relative to the program's file directory.
  FileChannels files;
  RunStamps stamps;
  PhaseTimes times;
  std::string description;
  TableState table;
  // The results file's folder as the user named it, for messages; "" for the current folder.
  std::string shown_folder;
};

}  // namespace nopeustesti
