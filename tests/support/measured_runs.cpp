/*
 * Turns phase times into clock readings by running sums, so neighbouring readings lie one phase
 * apart.
 */
#include "support/measured_runs.h"

#include <cstdint>

namespace nopeustesti::testing {

MeasuredRun runOfPhases(const std::vector<double>& phases_ms, PhaseTimes classic) {
  MeasuredRun run;
  std::uint64_t at_ns = 5'000'000'123;
  run.readings_ns[0] = at_ns;
  for (int phase = 1; phase <= kPhaseCount; ++phase) {
    // Rounds to the nearest nanosecond: 1.5 ms adds 1500000.
    at_ns += static_cast<std::uint64_t>(phases_ms[phase - 1] * 1e6 + 0.5);
    run.readings_ns[phase] = at_ns;
  }
  run.classic = classic;
  return run;
}

}  // namespace nopeustesti::testing
