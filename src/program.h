#pragma once

#include <string>

#include "console/platform.h"
#include "launch/program_settings.h"
#include "run_data/program_state.h"
#include "run_data/screen.h"

namespace nopeustesti {

// The program from start-up to its end: the state and the loop that moves between screens.
class Program {
 public:
  explicit Program(Platform& platform, const ProgramSettings& settings = {});
  Program(Platform& platform, std::string folder);

  // Runs start-up and then the screens until the program ends; returns the exit status.
  int run();

  ProgramState& state() { return state_; }

 private:
  Screen show(Screen screen);
  int endAfterUnhandledFailure(const Failure& failure);

  ProgramState state_;
};

// Runs the whole program on the platform, set up as the settings say.
int runProgram(Platform& platform, const ProgramSettings& settings = {});

}  // namespace nopeustesti
