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

// Why the figures may mislead: a code for programs, which never changes with the language, and
// a message for people.
struct MeasurementWarning {
  std::string code;
  std::string message;
};

// What one measurement found: plain data that every report format reads.
struct Measurement {
  MachineContext context;
  std::string timestamp;                   // the start, UTC, ISO 8601 to the second
  std::optional<std::string> description;  // the --save text (UTF-8), when there is one
  std::vector<MeasuredRun> warmups;        // run before the counted ones, not counted
  std::vector<MeasuredRun> counted;
  std::array<Summary, kFigureCount> summaries{};  // figure k over the counted runs
  std::size_t median_run = 0;  // the counted run whose whole time is the median (lower middle)
  std::vector<MeasurementWarning> warnings;
  double duration_s = 0;   // what the whole measurement took, warm-up included
  bool cut_short = false;  // ended by Ctrl-C before the runs planned

  const MeasuredRun& medianRun() const { return counted[median_run]; }
};

struct MeasurePlan {
  int warmup_runs = 1;
  // 0: as many as give at least kMinAutomaticRuns counted runs and two seconds of work.
  int counted_runs = 0;
};

inline constexpr int kMinAutomaticRuns = 10;

// Called after each run with the runs done and the runs planned (0 when the count is open).
using MeasureProgress = std::function<void(int done, int planned)>;

// Runs the real benchmark run again and again on a silent headless platform, timed with a
// monotonic nanosecond clock at the points where the interactive run reads the time of day.
// stop_requested is asked after each run: true ends the measurement there, cut short.
Measurement measure(const std::string& directory, const MeasurePlan& plan,
                    const MeasureProgress& progress, const std::function<bool()>& stop_requested,
                    const MachineContext& context);

// The measurement of these runs (at least one counted): their summaries, the median run and the
// warnings. Pure, so that the reports can be checked from fixed runs.
Measurement measurementOf(MachineContext context, std::vector<MeasuredRun> warmups,
                          std::vector<MeasuredRun> counted);

// The name of figure k in the user's language, as the reports give it.
std::string nameOfFigure(int k);

}  // namespace nopeustesti
