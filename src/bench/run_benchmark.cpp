#include "bench/run_benchmark.h"

#include "bench/phase_screen.h"
#include "bench/progress.h"
#include "bench/workloads.h"

namespace nopeustesti {

Screen runBenchmark(ProgramState& state) {
  Console& console = state.console;
  RunStamps& stamps = state.stamps;
  try {
    stamps.runStart = console.secondsSinceMidnight();
    drawPhaseScreen(console, 1);
    arithmeticPhase(console);
    stamps.phase1End = console.secondsSinceMidnight();
    drawPhaseScreen(console, 2);
    graphicsPhase(console);
    stamps.phase2End = console.secondsSinceMidnight();
    drawPhaseScreen(console, 3);
    executionPhase(console);
    stamps.phase3End = console.secondsSinceMidnight();
    drawPhaseScreen(console, 4);
    textPhase(console);
    stamps.phase4End = console.secondsSinceMidnight();
  } catch (const RunAbandoned&) {
    return Screen::ComparisonTable;
  }
  return Screen::Results;
}

}  // namespace nopeustesti
