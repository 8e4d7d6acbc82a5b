/*
 * Shows the run's progress as a figure and a bar, then polls one key. Esc leaves the workload as
 * an exception, so a phase can be abandoned only where it polls.
 */
#include "bench/progress.h"

#include <string>

#include "console/keys.h"

namespace nopeustesti {

void showPercent(Console& console, float percent) {
  // Colour 10 stays set for whatever the caller draws next.
  console.setColor(10);
  console.locate(3, 15);
  console.printUsing("###", percent);
}

void showBar(Console& console, float percent) {
  console.fillBox(5, 35, static_cast<float>(static_cast<Extended>(percent) + 5), 45, 4);
}

void pollAbort(Console& console) {
  const std::string key = console.pollKey();
  if (isKey(key, kEscByte)) throw RunAbandoned{};
}

void updateProgress(Console& console, float percent) {
  showPercent(console, percent);
  showBar(console, percent);
  pollAbort(console);
}

}  // namespace nopeustesti
