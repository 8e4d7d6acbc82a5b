#include <csignal>

#include "launch/standard_descriptors.h"
#include "launch/system_start.h"

namespace nopeustesti {

SystemStart startOnThisSystem(int argc, char* argv[]) {
  // A file-size limit must show as a failed save (file size limit), not kill the program; a closed
  // pipe on standard output is a write error like any other, and a save asked for still happens.
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  takeClosedStandardDescriptors();
  SystemStart start;
  start.arguments.assign(argv, argv + argc);
  return start;
}

void leaveConsoleForTheWindow(SystemStart&) {}

void finishOnThisSystem(const SystemStart&) {}

}  // namespace nopeustesti
