#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "measure/machine_context.h"
#include "report/export_schema.h"
#include "report/figure_names.h"
#include "report/statistics.h"
#include "run_data/phase_times.h"
#include "run_data/run_stamps.h"
#include "text/contract.h"

namespace nopeustesti {

// One run: the monotonic clock at each of its five readings, and the times it shows.
struct MeasuredRun {
  std::array<std::uint64_t, kPhaseCount + 1> readings_ns{};
  PhaseTimes classic;

  double phaseMs(int phase) const {
    NOPEUSTESTI_EXPECT(phase >= 1 && phase <= kPhaseCount);
    return static_cast<double>(readings_ns[phase] - readings_ns[phase - 1]) / 1e6;
  }
  double totalMs() const {
    return static_cast<double>(readings_ns[kPhaseCount] - readings_ns[0]) / 1e6;
  }
  // Figure k: phases 1 to 4 (k = 0 to 3), then the whole run (k = 4).
  double figureMs(int k) const {
    NOPEUSTESTI_EXPECT(k >= 0 && k < kFigureCount);
    return k < kPhaseCount ? phaseMs(k + 1) : totalMs();
  }
};

// Why the figures may mislead: a code for programs, which never changes with the language, and
// a message for people.
struct MeasurementWarning {
  std::string code;
  std::string message;
};

// The same runs on many copies at once, each on a thread, a platform and a console of its own,
// every phase started on all of them together.
struct CopiesMeasurement {
  int copies = 0;
  // Each copy's counted runs, round by round, each phase timed from the moment all copies were
  // let go into it to the copy's own end of it: a copy's wait for a processor counts.
  std::vector<std::vector<MeasuredRun>> counted;
  std::vector<int> processors;  // the processor each copy was pinned to; empty when not pinned
  std::string not_pinned;       // why they were not pinned, "" when they were
  // Figure k: the median over every copy's samples, the slowest copy's median, and the median
  // over the rounds of the time from the copies' release to the end of the last of them (of the
  // whole run: its phases' together, each phase starting when the last copy ended the one
  // before). The scaling, how many single runs' worth of work the copies did at once, is
  // copies × the single copy's median ÷ that last end: work done at once that no count of
  // copies can push above the processors they run on. The efficiency is that per copy.
  std::array<double, kFigureCount> median_ms{};
  std::array<double, kFigureCount> slowest_ms{};
  std::array<double, kFigureCount> last_end_ms{};
  std::array<double, kFigureCount> scaling{};
  std::array<double, kFigureCount> efficiency{};
};

// One process's measurement among those of --invocations, as its own export gave it.
struct InvocationMeasurement {
  int pid = 0;
  std::string timestamp;     // its start, UTC, ISO 8601 to the second
  std::string context_json;  // its "context" object as it wrote it
  // Its export keeps the first warm-up run's phases and the others' whole time alone: those
  // have it as their last phase.
  std::vector<MeasuredRun> warmups;
  std::vector<MeasuredRun> counted;
  std::size_t median_run = 0;  // as in Measurement; only this run's classic times are known
  Summary total;               // its whole run over its counted runs
};

// What one measurement found: plain data that every report format reads.
struct Measurement {
  MachineContext context;
  std::string timestamp;                   // the start, UTC, ISO 8601 to the second
  std::optional<std::string> description;  // the --save text (UTF-8), when there is one
  std::vector<MeasuredRun> warmups;        // run before the counted ones, not counted
  std::vector<MeasuredRun> counted;
  std::array<Summary, kFigureCount> summaries{};  // figure k over the counted runs
  // The counted run whose whole time is the median (lower middle); with invocations, the median
  // invocation's own median run: the one the results screen's times and a save come from.
  std::size_t median_run = 0;
  std::vector<MeasurementWarning> warnings;
  std::optional<CopiesMeasurement> copies;  // --jobs: the same runs on many copies at once
  double duration_s = 0;                    // what the whole measurement took, warm-up included
  bool cut_short = false;                   // ended by a signal before the runs planned
  int cut_short_by = 0;                     // that signal (SIGINT: Ctrl-C), 0 when not known
  // --invocations: each process's own, in the order they ran, their counted runs one after
  // another in counted; empty for a measurement in this process alone.
  std::vector<InvocationMeasurement> invocations;
  std::size_t median_invocation = 0;  // whose whole-run median is the median (lower middle)

  const MeasuredRun& medianRun() const { return counted[median_run]; }
};

struct MeasurePlan {
  int warmup_runs = 1;
  // 0: as many as give at least kMinAutomaticRuns counted runs and two seconds of work.
  int counted_runs = 0;
  // Above 0: then as many copies at once, with the same warm-up and as many counted runs as the
  // single copy made.
  int copies = 0;
};

inline constexpr int kMinAutomaticRuns = 10;

// Called after each round of the copies with the rounds done and planned.
using MeasureProgress = std::function<void(int done, int planned)>;

// How far the runs of a measurement are, told after each run.
struct RunProgress {
  int warmup_done = 0;
  int warmup_planned = 0;
  int counted_done = 0;
  // As many as --runs asks, or, while the count is open, as many as the runs so far suggest.
  int counted_planned = 0;
  double median_ms = 0;  // the whole run's median of the counted runs so far; 0 before one
};
using RunsProgress = std::function<void(const RunProgress&)>;

// How far the copies of --jobs are, told after each of their rounds (a run on every copy).
struct CopiesProgress {
  int copies = 0;
  int warmup_done = 0;
  int warmup_planned = 0;
  int counted_done = 0;
  int counted_planned = 0;
  double elapsed_s = 0;  // since the copies began, by the monotonic clock
};
using CopiesProgressTold = std::function<void(const CopiesProgress&)>;

// How far the invocations of --invocations are, told while one runs and in the pauses.
struct InvocationsProgress {
  int count = 0;
  int finished = 0;         // the whole invocations so far
  double finished_s = 0;    // what they took together, from each start to its end
  double pause_s = 0;       // the pause between two
  double running_s = 0;     // how long the one under way has run
  bool in_pause = false;    // in the pause before the next one instead
  double pause_left_s = 0;  // in a pause: until the next one starts
};

// Now in UTC as ISO 8601 to the second: 2026-12-25T02:40:00Z.
std::string utcTimestampNow();

// Runs the real benchmark run again and again on a silent headless platform, timed with a
// monotonic nanosecond clock at the points where the interactive run reads the time of day.
// stop_requested is asked after each run: true ends the measurement there, cut short. The single
// copy only: the plan's copies are measured by measureCopiesInto.
Measurement measure(const std::string& folder, const MeasurePlan& plan,
                    const RunsProgress& progress, const std::function<bool()>& stop_requested,
                    const MachineContext& context);

// Then the plan's copies at once (--jobs), with the plan's warm-up and as many counted runs as
// the single copy of *measurement made, into measurement->copies; their time is added to the
// measurement's. Progress is told after each round of the copies, with the time since they
// began, so that the time left can be told from their own pace. stop_requested as for measure.
// Throws CopiesFailed (measure_copies.h) when the copies cannot have their threads or memory.
void measureCopiesInto(Measurement* measurement, const std::string& folder, const MeasurePlan& plan,
                       const CopiesProgressTold& progress,
                       const std::function<bool()>& stop_requested);

// The counted run (of at least one) whose whole time is the lower middle, as every reader of
// the runs chooses it (lowerMiddlePlace).
std::size_t medianRunOf(const std::vector<MeasuredRun>& runs);

// The measurement of these runs (at least one counted): their summaries, the median run and the
// warnings. Pure, so that the reports can be checked from fixed runs.
Measurement measurementOf(MachineContext context, std::vector<MeasuredRun> warmups,
                          std::vector<MeasuredRun> counted);

// The measurement of these invocations (at least one) together: every counted run of them in
// turn, the summaries and warnings over all of them, and the median invocation's median run.
Measurement measurementOfInvocations(MachineContext context,
                                     std::vector<InvocationMeasurement> invocations);

// The copies' figures beside the single copy's summaries, into measurement->copies, and a
// warning when they outnumber the processors the process may run on. Every copy has made the
// same rounds.
void addCopies(Measurement* measurement, CopiesMeasurement copies);

}  // namespace nopeustesti
