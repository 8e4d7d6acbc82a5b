// Runs the four workloads of one benchmark run headlessly, with no key ever waiting, so that a
// profiler can count what they do.
#include <string>

#include "bench/phase_screen.h"
#include "bench/workloads.h"
#include "console/console.h"
#include "platform/headless/headless_platform.h"

int main() {
  nopeustesti::HeadlessPlatform platform = nopeustesti::HeadlessPlatform::silent();
  nopeustesti::Console console(platform);
  console.clearScreen();
  console.enterGraphicsMode();
  nopeustesti::drawPhaseScreen(console, 1);
  nopeustesti::arithmeticPhase(console);
  nopeustesti::drawPhaseScreen(console, 2);
  nopeustesti::graphicsPhase(console);
  nopeustesti::drawPhaseScreen(console, 3);
  nopeustesti::executionPhase(console);
  nopeustesti::drawPhaseScreen(console, 4);
  nopeustesti::textPhase(console);
  return 0;
}
