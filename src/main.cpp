#include <csignal>
#include <cstdio>
#include <string>

#include "console/messages.h"
#include "launch/launch.h"
#include "launch/message_catalogue.h"
#include "launch/standard_descriptors.h"
#include "platform/sdl/program_thread.h"
#include "platform/sdl/sdl_window.h"
#include "program.h"

int main(int argc, char* argv[]) {
  // A file-size limit must show as a failed save (file size limit), not kill the program; a closed
  // pipe on standard output is a write error like any other, and a save asked for still happens.
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  nopeustesti::takeClosedStandardDescriptors();
  nopeustesti::setUpMessages(nopeustesti::catalogueRoot());

  // Options are settled before SDL starts: help, version and usage errors open no window.
  const nopeustesti::Launch launch = nopeustesti::prepareLaunch(argc, argv, stdout, stderr);
  if (launch.exit_status) return *launch.exit_status;

  if (const auto message = nopeustesti::missingDisplayMessage()) {
    std::fprintf(stderr, "nopeustesti: %s\n", message->c_str());
    return 1;
  }
  std::string error;
  auto window = nopeustesti::SdlWindow::create(
      &error, nopeustesti::SdlWindow::FirstFrame::FromProgram, launch.renderer);
  if (!window) {
    std::fprintf(stderr, "nopeustesti: %s\n", error.c_str());
    return 1;
  }
  // The window is served on this thread; the program runs on its own, off the display's clock.
  return nopeustesti::runOnProgramThread(*window, [&launch](nopeustesti::Platform& program_side) {
    return nopeustesti::runProgram(program_side, launch.program);
  });
}
