#include <csignal>
#include <cstdio>
#include <string>

#include "platform/sdl/program_thread.h"
#include "platform/sdl/sdl_window.h"
#include "program.h"
#include "shell/launch.h"

int main(int argc, char* argv[]) {
  // A file-size limit must show as a failed save (disk full), not kill the program.
  std::signal(SIGXFSZ, SIG_IGN);

  // Options are settled before SDL starts: help, version and usage errors open no window.
  if (const auto status = nopeustesti::prepareLaunch(argc, argv, stdout, stderr)) return *status;

  std::string error;
  auto window =
      nopeustesti::SdlWindow::create(&error, nopeustesti::SdlWindow::FirstFrame::FromProgram);
  if (!window) {
    std::fprintf(stderr, "nopeustesti: %s\n", error.c_str());
    return 1;
  }
  // The window is served on this thread; the program runs on its own, off the display's clock.
  return nopeustesti::runOnProgramThread(*window, [](nopeustesti::Platform& program_side) {
    return nopeustesti::runProgram(program_side);
  });
}
