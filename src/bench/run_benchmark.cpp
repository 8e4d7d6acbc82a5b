/*
 * Runs the four phases in order and reads the clock once before them and once after each. A
 * phase's time therefore runs from the previous reading and includes drawing its own screen.
 */
#include "bench/run_benchmark.h"

#include <array>

#include "bench/phase_screen.h"
#include "bench/progress.h"
#include "bench/workloads.h"

namespace nopeustesti {

Screen runBenchmark(Console& console, RunStamps& stamps) {
  using Workload = void (*)(Console&);
  static constexpr std::array<Workload, kPhaseCount> kWorkloads{arithmeticPhase, graphicsPhase,
                                                                executionPhase, textPhase};
  try {
    stamps.runStart() = console.secondsSinceMidnight();
    for (int phase = 1; phase <= kPhaseCount; ++phase) {
      drawPhaseScreen(console, phase);
      kWorkloads[phase - 1](console);
      stamps.phaseEnd(phase) = console.secondsSinceMidnight();
    }
  } catch (const RunAbandoned&) {
    // Phases not finished get no end stamp from this run.
    return Screen::ComparisonTable;
  }
  return Screen::Results;
}

}  // namespace nopeustesti
