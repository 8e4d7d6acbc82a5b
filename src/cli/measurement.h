#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/machine_context.h"
#include "cli/statistics.h"
#include "run_data/phase_times.h"
#include "run_data/run_stamps.h"

namespace nopeustesti {

// One run: the monotonic clock at each of its five readings, and the times it shows.
struct MeasuredRun {
  std::array<std::uint64_t, kPhaseCount + 1> readings_ns{};
  PhaseTimes classic;

  double phaseMs(int phase) const {
    return static_cast<double>(readings_ns[phase] - readings_ns[phase - 1]) / 1e6;
  }
  double totalMs() const {
    return static_cast<double>(readings_ns[kPhaseCount] - readings_ns[0]) / 1e6;
  }
  // Figure k: phases 1 to 4 (k = 0 to 3), then the whole run (k = 4).
  double figureMs(int k) const { return k < kPhaseCount ? phaseMs(k + 1) : totalMs(); }
};

inline constexpr int kFigureCount = kPhaseCount + 1;

// What one measurement found: plain data that every report format reads.
struct Measurement {
  MachineContext context;
  std::optional<MeasuredRun> warmup;              // nothing with a single run
  std::vector<MeasuredRun> counted;               // at least one
  std::array<Summary, kFigureCount> summaries{};  // figure k over the counted runs
  std::size_t median_run = 0;  // the counted run whose whole time is the median (lower middle)
  std::vector<std::string> warnings;  // why the figures may mislead, for people

  const MeasuredRun& medianRun() const { return counted[median_run]; }
};

// Called after each run with the runs done and the runs planned (0 when the count is open).
using MeasureProgress = std::function<void(int done, int planned)>;

// Runs the real benchmark run again and again on a silent headless platform, timed with a
// monotonic nanosecond clock at the points where the interactive run reads the time of day.
// requested_runs counts the warm-up; 0 makes as many as give at least two seconds of work and
// five counted runs.
Measurement measure(const std::string& directory, int requested_runs,
                    const MeasureProgress& progress);

// The measurement of these runs: their summaries, the median run and the warnings. Pure, so
// that the reports can be checked from fixed runs.
Measurement measurementOf(MachineContext context, std::optional<MeasuredRun> warmup,
                          std::vector<MeasuredRun> counted);

// The name of figure k in the user's language, as the reports give it.
std::string nameOfFigure(int k);

}  // namespace nopeustesti
