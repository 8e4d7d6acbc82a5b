#pragma once

#include <string>

#include "console/console.h"

namespace nopeustesti {

// The five clock readings of one run, in seconds since midnight.
struct RunStamps {
  float runStart = 0;
  float phase1End = 0;
  float phase2End = 0;
  float phase3End = 0;
  float phase4End = 0;
};

// The durations of a run, each cut down to whole hundredths of a second.
struct PhaseTimes {
  float phase1 = 0;
  float phase2 = 0;
  float phase3 = 0;
  float phase4 = 0;
  float total = 0;
};

// What the comparison table keeps from one page to the next.
struct TableState {
  int recordCount = 0;
  int scrollOffset = 0;
  bool pageFull = false;
  float referenceSpeed = 0;
};

// Everything the program keeps between screens; the only mutable state of the program.
struct ProgramState {
  explicit ProgramState(Platform& platform, std::string file_directory = ".")
      : console(platform, std::move(file_directory)) {}

  Console console;
  int restartSelection = 1;
  RunStamps stamps;
  PhaseTimes times;
  std::string description;
  TableState table;
};

}  // namespace nopeustesti
