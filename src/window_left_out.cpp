#include <cstdlib>

#include "window_start.h"

namespace nopeustesti {

const Build kThisBuild = Build::TerminalOnly;

int runWindow(const Launch&) {
  return EXIT_FAILURE;
}  // never called: see window_start.h

}  // namespace nopeustesti
