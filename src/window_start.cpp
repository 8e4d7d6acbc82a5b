#include "window_start.h"

#include <cstdio>
#include <string>

#include "launch/message_catalogue.h"
#include "platform/sdl/program_thread.h"
#include "platform/sdl/sdl_window.h"
#include "program.h"

namespace nopeustesti {

const Build kThisBuild = Build::WithWindow;

int runWindow(const Launch& launch) {
  if (const auto message = missingDisplayMessage()) {
    std::fprintf(stderr, "nopeustesti: %s\n", message->c_str());
    return 1;
  }
  Result<std::unique_ptr<SdlWindow>> window =
      SdlWindow::create(SdlWindow::FirstFrame::FromProgram, launch.renderer);
  if (!window) {
    std::fprintf(stderr, "nopeustesti: %s\n", window.message().c_str());
    return window.exitStatus();
  }
  // The window is served on this thread; the program runs on its own, off the display's clock.
  return runOnProgramThread(**window, [&launch](Platform& program_side) {
    return runProgram(program_side, launch.program);
  });
}

}  // namespace nopeustesti
