/*
 * Runs the benchmark repeatedly without a window and turns the clock readings into summaries, a
 * median run and warnings. measure takes the machine's context, lets runAll drive one Measurer
 * through the warm-up and the counted runs, and passes the results to measurementOf, which only
 * computes from its arguments. The runs share the Measurer's console, stamps and readings, so run
 * hands back a copy of its figures before the next run starts.
 */
#include "cli/measurement.h"

#include <algorithm>
#include <cstdio>
#include <numeric>

#include "bench/run_benchmark.h"
#include "console/console.h"
#include "console/messages.h"
#include "platform/headless/headless_platform.h"
#include "platform/monotonic_clock.h"

namespace nopeustesti {

namespace {

// Automatic mode needs both minimums: runs of 100 ms reach five after half a second, and go on to
// about twenty.
constexpr int kMinCountedRuns = 5;
constexpr double kMinWorkSeconds = 2.0;
// Enough for a machine a thousand times faster than this one; the loop ends long before.
constexpr int kMaxAutomaticRuns = 100000;
constexpr double kSpreadWarningPercent = 5.0;

// The runs on a silent headless platform: the same run, screens and progress calls as in the
// window, with nothing shown and no key ever pressed.
class Measurer {
 public:
  explicit Measurer(const std::string& directory) : console_(platform_, directory) {
    platform_.setSilent(true);
    platform_.useSystemClock();
    // The observer notes the nanosecond clock whenever the platform's clock is read. It holds
    // this, so a Measurer has to stay where it was constructed.
    platform_.setClockObserver([this] { readings_.push_back(monotonicNs()); });
    console_.enterGraphicsMode();
  }

  MeasuredRun run() {
    // Readings left from the setup or the run before would otherwise be copied as the first five
    // of this run. clear keeps the capacity, which spares later runs an allocation while they are
    // timed.
    readings_.clear();
    runBenchmark(console_, stamps_);
    MeasuredRun measured;
    // Exactly five readings: the run reads the clock nowhere else.
    std::copy_n(readings_.begin(), measured.readings_ns.size(), measured.readings_ns.begin());
    measured.classic = computePhaseTimes(stamps_);
    return measured;
  }

 private:
  // Declared before console_, which is constructed from it and has to be destroyed first.
  HeadlessPlatform platform_;
  Console console_;
  RunStamps stamps_;
  std::vector<std::uint64_t> readings_;
};

// The requested number includes the warm-up: 5 gives one warm-up and four counted runs. 0 lets the
// loop decide when it has enough.
void runAll(Measurer& measurer, int requested_runs, const MeasureProgress& progress,
            Measurement* measurement) {
  // A single run is counted rather than spent as warm-up, since the summaries and the median run
  // need at least one.
  if (requested_runs == 1) {
    measurement->counted.push_back(measurer.run());
    return;
  }
  measurement->warmup = measurer.run();
  progress(1, requested_runs);
  double work_ms = 0;
  for (int done = 1;; ++done) {
    if (requested_runs > 0 && done == requested_runs) break;
    // done includes the warm-up, whereas the minimums look at counted runs alone.
    if (requested_runs == 0 && ((static_cast<int>(measurement->counted.size()) >= kMinCountedRuns &&
                                 work_ms >= kMinWorkSeconds * 1000) ||
                                done == kMaxAutomaticRuns)) {
      break;
    }
    measurement->counted.push_back(measurer.run());
    work_ms += measurement->counted.back().totalMs();
    progress(done + 1, requested_runs);
  }
}

Summary summaryOf(const std::vector<MeasuredRun>& runs, int k) {
  std::vector<double> samples;
  for (const MeasuredRun& run : runs) samples.push_back(run.figureMs(k));
  return summarise(std::move(samples));
}

// Sorts indices instead of the runs, so the result is a position in the order they ran. Totals of
// 40, 10, 30 and 20 ms sort as 1, 3, 2, 0, and the lower middle is index 3, the 20 ms run. runs
// must not be empty, or size() - 1 wraps around.
std::size_t medianRunOf(const std::vector<MeasuredRun>& runs) {
  std::vector<std::size_t> order(runs.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return runs[a].totalMs() < runs[b].totalMs(); });
  return order[(order.size() - 1) / 2];
}

// Reads the summaries, which must be filled in already. The spread of the whole run is not
// checked, and exactly 5 % gives no warning.
std::vector<std::string> warningsOf(const Measurement& measurement) {
  std::vector<std::string> found;
  for (int k = 0; k < kPhaseCount; ++k) {
    const double spread = measurement.summaries[k].spread_percent;
    if (spread > kSpreadWarningPercent) {
      found.push_back(formatted(tr("Phase %d spreads by %.2f %% (over %.0f %%)"), k + 1, spread,
                                kSpreadWarningPercent));
    }
  }
  if (!measurement.context.optimised) {
    found.emplace_back(tr("The program was not built optimised: its times are not comparable"));
  }
  return found;
}

}  // namespace

Measurement measure(const std::string& directory, int requested_runs,
                    const MeasureProgress& progress) {
  Measurement runs;
  // The load average before the runs add to it.
  MachineContext context = readMachineContext();
  Measurer measurer(directory);
  runAll(measurer, requested_runs, progress, &runs);
  return measurementOf(std::move(context), std::move(runs.warmup), std::move(runs.counted));
}

Measurement measurementOf(MachineContext context, std::optional<MeasuredRun> warmup,
                          std::vector<MeasuredRun> counted) {
  Measurement measurement;
  measurement.context = std::move(context);
  measurement.warmup = std::move(warmup);
  measurement.counted = std::move(counted);
  for (int k = 0; k < kFigureCount; ++k) {
    measurement.summaries[k] = summaryOf(measurement.counted, k);
  }
  measurement.median_run = medianRunOf(measurement.counted);
  measurement.warnings = warningsOf(measurement);
  return measurement;
}

// k must be 0 to 4, as the table is not range-checked. The table holds the untranslated texts, and
// tr is applied at each call.
std::string nameOfFigure(int k) {
  static constexpr std::array<const char*, kFigureCount> kNames{
      N_("Phase 1: Calculations"), N_("Phase 2: Graphics drawing"),
      N_("Phase 3: Program execution"), N_("Phase 4: Text writing"), N_("Whole run")};
  return tr(kNames[k]);
}

}  // namespace nopeustesti
