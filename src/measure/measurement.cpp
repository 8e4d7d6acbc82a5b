/*
 * Repeats the benchmark run and turns its clock readings into figures, warnings and a choice of
 * median run. measure() collects runs until the plan or a stop ends them, then hands them to
 * measurementOf(), which derives the summaries first because the warnings read them.
 * measurementOfInvocations() joins the runs of several processes, goes through the same function
 * and then replaces the median run. measureCopiesInto() comes after measure(): it takes its round
 * count from the counted runs already there, and addCopies() sets the copies' times against the
 * single copy's summaries. Run times are in milliseconds, durations in seconds.
 */
#include "measure/measurement.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <numeric>

#include "measure/measure_copies.h"
#include "measure/measurer.h"
#include "text/messages.h"

namespace nopeustesti {

namespace {

// An open count needs both this much work and kMinAutomaticRuns, so runs of 500 ms are still made
// ten times, for 5 seconds in all.
constexpr double kMinWorkSeconds = 2.0;
// Enough for a machine a thousand times faster than this one; the loop ends long before.
constexpr int kMaxAutomaticRuns = 100000;
// Compared with >, so a spread of exactly 5 % gives no warning; the drift limit below works the
// same way.
constexpr double kSpreadWarningPercent = 5.0;
constexpr double kDriftWarningPercent = 5.0;

// The totals are gathered in a vector of their own, so the runs keep the order they were made in,
// which the drift check depends on.
double medianTotalMs(const std::vector<MeasuredRun>& runs) {
  std::vector<double> totals;
  totals.reserve(runs.size());
  for (const MeasuredRun& run : runs) totals.push_back(run.totalMs());
  return median(std::move(totals));
}

// While the count is open: the runs that two seconds of work at the median so far take.
int expectedAutomaticRuns(int counted, double median_ms) {
  int expected = kMinAutomaticRuns;
  if (median_ms > 0) {
    // At a median of 150 ms, 2000 / 150 rounds up to 14 runs; at 500 ms it gives 4, which the
    // minimum raises to 10.
    const double runs = std::ceil(kMinWorkSeconds * 1000 / median_ms);
    // Capped while still a double: a median close to zero gives a quotient too large for an int,
    // and converting that would be undefined.
    expected = std::max(expected, static_cast<int>(std::min<double>(runs, kMaxAutomaticRuns)));
  }
  // The estimate moves with the median and can fall below the runs already made; the planned count
  // must not.
  return std::max(expected, counted);
}

// The warm-up and counted runs of the plan into *measurement, asking after each whether to stop.
void runAll(Measurer& measurer, const MeasurePlan& plan, const RunsProgress& progress,
            const std::function<bool()>& stop_requested, Measurement* measurement) {
  RunProgress state;
  state.warmup_planned = plan.warmup_runs;
  state.counted_planned = plan.counted_runs > 0 ? plan.counted_runs : kMinAutomaticRuns;
  const auto stop = [&] {
    // Progress is told before the question is asked, so the run just finished is shown even when
    // the measurement stops there.
    progress(state);
    if (!stop_requested()) return false;
    measurement->cut_short = true;
    return true;
  };
  for (int warmup = 0; warmup < plan.warmup_runs; ++warmup) {
    measurement->warmups.push_back(measurer.run());
    ++state.warmup_done;
    // A stop here leaves counted empty, a case measure() has to treat apart.
    if (stop()) return;
  }
  double work_ms = 0;
  for (;;) {
    const int counted = static_cast<int>(measurement->counted.size());
    if (plan.counted_runs > 0 && counted == plan.counted_runs) break;
    // The times summed in work_ms decide the end, not the forecast shown as progress: runs of 300
    // ms pass 2000 ms at the seventh but go on to the tenth, while runs of 150 ms end at the
    // fourteenth, with 2100 ms.
    if (plan.counted_runs == 0 &&
        ((counted >= kMinAutomaticRuns && work_ms >= kMinWorkSeconds * 1000) ||
         counted == kMaxAutomaticRuns)) {
      break;
    }
    measurement->counted.push_back(measurer.run());
    work_ms += measurement->counted.back().totalMs();
    state.counted_done = counted + 1;
    state.median_ms = medianTotalMs(measurement->counted);
    if (plan.counted_runs == 0) {
      state.counted_planned = expectedAutomaticRuns(state.counted_done, state.median_ms);
    }
    if (stop()) return;
  }
}

Summary summaryOf(const std::vector<MeasuredRun>& runs, int k) {
  std::vector<double> samples;
  for (const MeasuredRun& run : runs) samples.push_back(run.figureMs(k));
  return summarise(std::move(samples));
}

}  // namespace

std::string utcTimestampNow() {
  const std::time_t now = std::time(nullptr);
  // gmtime_r fills this caller's own struct, where gmtime would share a static one between
  // threads.
  std::tm utc{};
  ::gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

// Gives a place in runs, not a time. The lower middle is a run that was really made, even for an
// even count: totals of 30, 10, 20 and 40 give place 2, the run of 20 ms, not a mean of 25.
std::size_t medianRunOf(const std::vector<MeasuredRun>& runs) {
  std::vector<double> totals;
  totals.reserve(runs.size());
  for (const MeasuredRun& run : runs) totals.push_back(run.totalMs());
  return lowerMiddlePlace(totals);
}

namespace {

// Reads the context, the summaries and the counted runs, so all three must be filled in before the
// call.
std::vector<MeasurementWarning> warningsOf(const Measurement& measurement) {
  std::vector<MeasurementWarning> found;
  const MachineContext& context = measurement.context;
  // A negative load average is passed over. Dividing by 2.0 keeps the half of an odd count: with 5
  // processors the warning starts above 2.5.
  if (context.load_average >= 0 && context.load_average > context.processors / 2.0) {
    found.push_back(
        {"high_load", formatted(tr("The load average was %.2f at the start, above half the %d "
                                   "processors: other work shares the machine"),
                                context.load_average, context.processors)});
  }
  for (int k = 0; k < kPhaseCount; ++k) {
    const double spread = measurement.summaries[k].spread_percent;
    if (spread > kSpreadWarningPercent) {
      found.push_back({"phase_spread", formatted(tr("Phase %d spreads by %.2f %% (over %.0f %%)"),
                                                 k + 1, spread, kSpreadWarningPercent)});
    }
  }
  // The place after the phases holds the whole run.
  const double total_spread = measurement.summaries[kPhaseCount].spread_percent;
  if (total_spread > kSpreadWarningPercent) {
    found.push_back(
        {"total_spread", formatted(tr("The whole run spreads by %.2f %% (over %.0f %%)"),
                                   total_spread, kSpreadWarningPercent)});
  }
  const std::size_t n = measurement.counted.size();
  if (!medianIntervalRank(static_cast<int>(n))) {
    found.push_back(
        {"few_samples", formatted(trPlural("%zu counted run is too few for an interval of the "
                                           "median: it takes at least 6",
                                           "%zu counted runs are too few for an interval of the "
                                           "median: it takes at least 6",
                                           n),
                                  n)});
  }
  // Drift: the machine's speed changing during the measurement, which the spread within the
  // runs does not show.
  if (n >= 4) {
    // The second half is filled from the end backwards, which its median does not mind. With an
    // odd count the middle run is in neither: of 5 runs, 0 and 1 are set against 4 and 3.
    std::vector<double> first;
    std::vector<double> second;
    for (std::size_t i = 0; i < n / 2; ++i) {
      first.push_back(measurement.counted[i].totalMs());
      second.push_back(measurement.counted[n - 1 - i].totalMs());
    }
    const double a = median(first);
    const double b = median(second);
    // Taken relative to the smaller median, so speeding up and slowing down weigh the same: 100 to
    // 106 ms and 106 to 100 ms are both 6 %. A median of 0 in either half gives no warning.
    const double drift = 100 * std::fabs(b - a) / std::min(a, b);
    if (std::min(a, b) > 0 && drift > kDriftWarningPercent) {
      found.push_back(
          {"unstable", formatted(tr("The whole run's median moved by %.2f %% from the first half "
                                    "of the runs to the second (over %.0f %%): the machine's "
                                    "speed changed during the measurement"),
                                 drift, kDriftWarningPercent)});
    }
  }
  if (!context.optimised) {
    found.push_back({"unoptimised_build",
                     tr("The program was not built optimised: its times are not comparable")});
  }
  // An empty governor gives no warning.
  if (!context.governor.empty() && context.governor != "performance") {
    found.push_back(
        {"frequency_scaling", formatted(tr("The processor's frequency governor is \"%s\", not "
                                           "\"performance\": its clock may change during the runs"),
                                        context.governor.c_str())});
  }
  return found;
}

}  // namespace

Measurement measure(const std::string& folder, const MeasurePlan& plan,
                    const RunsProgress& progress, const std::function<bool()>& stop_requested,
                    const MachineContext& context) {
  const auto started = std::chrono::steady_clock::now();
  const std::string timestamp = utcTimestampNow();
  Measurement runs;
  Measurer measurer(folder);
  runAll(measurer, plan, progress, stop_requested, &runs);
  Measurement measurement;
  // Stopped during the warm-up: measurementOf() needs at least one counted run, so the summaries
  // and warnings stay at their defaults. medianRun() must not be called on such a result.
  if (runs.counted.empty()) {
    measurement.context = context;
    measurement.warmups = std::move(runs.warmups);
  } else {
    measurement = measurementOf(context, std::move(runs.warmups), std::move(runs.counted));
  }
  // Set after the branch above, since measurementOf() returns a whole new object that would
  // overwrite them.
  measurement.timestamp = timestamp;
  measurement.cut_short = runs.cut_short;
  measurement.duration_s =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  return measurement;
}

void measureCopiesInto(Measurement* measurement, const std::string& folder, const MeasurePlan& plan,
                       const CopiesProgressTold& progress,
                       const std::function<bool()>& stop_requested) {
  const auto started = std::chrono::steady_clock::now();
  CopiesProgress state;
  state.copies = plan.copies;
  state.warmup_planned = plan.warmup_runs;
  // Taken from the runs made, not from the plan, whose count may be 0 for an open one.
  state.counted_planned = static_cast<int>(measurement->counted.size());
  CopiesMeasurement copies = measureCopies(
      folder, plan.copies, plan.warmup_runs, state.counted_planned,
      [&](int rounds, int) {
        // Rounds count warm-up and counted ones together: with 1 warm-up run, round 4 is told as 1
        // warm-up and 3 counted.
        state.warmup_done = std::min(rounds, plan.warmup_runs);
        state.counted_done = rounds - state.warmup_done;
        state.elapsed_s =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        progress(state);
      },
      stop_requested, &measurement->cut_short);
  // Stopped before a counted round was done, the copies are left out and measurement->copies stays
  // unset, but their time is still added below. front() needs at least one copy.
  if (!copies.counted.front().empty()) addCopies(measurement, std::move(copies));
  measurement->duration_s +=
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

Measurement measurementOf(MachineContext context, std::vector<MeasuredRun> warmups,
                          std::vector<MeasuredRun> counted) {
  Measurement measurement;
  measurement.context = std::move(context);
  measurement.warmups = std::move(warmups);
  measurement.counted = std::move(counted);
  for (int k = 0; k < kFigureCount; ++k) {
    measurement.summaries[k] = summaryOf(measurement.counted, k);
  }
  // Over all the runs given; measurementOfInvocations() puts its own choice in place of this one.
  measurement.median_run = medianRunOf(measurement.counted);
  measurement.warnings = warningsOf(measurement);
  return measurement;
}

Measurement measurementOfInvocations(MachineContext context,
                                     std::vector<InvocationMeasurement> invocations) {
  std::vector<MeasuredRun> warmups;
  std::vector<MeasuredRun> counted;
  std::vector<std::size_t> first_run;  // where each invocation's runs begin in counted
  for (const InvocationMeasurement& invocation : invocations) {
    // Noted before the insertion, while the size is still the place where this invocation's runs
    // will begin.
    first_run.push_back(counted.size());
    warmups.insert(warmups.end(), invocation.warmups.begin(), invocation.warmups.end());
    counted.insert(counted.end(), invocation.counted.begin(), invocation.counted.end());
  }
  Measurement measurement =
      measurementOf(std::move(context), std::move(warmups), std::move(counted));
  std::vector<double> medians;
  medians.reserve(invocations.size());
  for (const InvocationMeasurement& invocation : invocations) {
    medians.push_back(invocation.total.median);
  }
  measurement.median_invocation = lowerMiddlePlace(medians);
  // Turns a place within one invocation into a place in the joined list. With three invocations of
  // 10 runs and medians of 50, 55 and 52 ms, the third is chosen; if its own median run is 4, the
  // result is 20 + 4 = 24.
  measurement.median_run = first_run[measurement.median_invocation] +
                           invocations[measurement.median_invocation].median_run;
  // Moved last, because the lines above still read the medians and places from it.
  measurement.invocations = std::move(invocations);
  return measurement;
}

void addCopies(Measurement* measurement, CopiesMeasurement copies) {
  // Rounds are compared across copies, so no more are used than the shortest list holds.
  std::size_t rounds = copies.counted.front().size();
  for (const std::vector<MeasuredRun>& runs : copies.counted)
    rounds = std::min(rounds, runs.size());
  // Each round's time from the release to the last copy's end, phase by phase; the whole run's
  // is theirs together.
  std::array<std::vector<double>, kFigureCount> last_ends;
  for (std::size_t round = 0; round < rounds; ++round) {
    // The sum can exceed every copy's own total. If two copies take 10 and 12 ms for one phase,
    // then 8 and 7 ms for the next, they total 18 and 19 ms, but the last ends add up to 12 + 8 =
    // 20 ms.
    double whole = 0;
    for (int k = 0; k < kPhaseCount; ++k) {
      double last = 0;
      for (const std::vector<MeasuredRun>& runs : copies.counted) {
        last = std::max(last, runs[round].figureMs(k));
      }
      last_ends[k].push_back(last);
      whole += last;
    }
    last_ends[kPhaseCount].push_back(whole);
  }
  for (int k = 0; k < kFigureCount; ++k) {
    std::vector<double> every;
    double slowest = 0;
    for (const std::vector<MeasuredRun>& runs : copies.counted) {
      std::vector<double> own;
      for (const MeasuredRun& run : runs) own.push_back(run.figureMs(k));
      every.insert(every.end(), own.begin(), own.end());
      // Each copy's median is taken first and the largest kept, so one slow round does not make a
      // copy the slowest.
      slowest = std::max(slowest, median(std::move(own)));
    }
    copies.median_ms[k] = median(std::move(every));
    copies.slowest_ms[k] = slowest;
    const double last_end = median(std::move(last_ends[k]));
    copies.last_end_ms[k] = last_end;
    // Four copies with a single-copy median of 100 ms and a last end of 125 ms scale by 4 × 100 /
    // 125 = 3.2, an efficiency of 0.8. A last end of 0 gives 0 instead of a division by zero.
    copies.scaling[k] =
        last_end > 0 ? copies.copies * measurement->summaries[k].median / last_end : 0;
    copies.efficiency[k] = copies.scaling[k] / copies.copies;
  }
  const int allowed = measurement->context.allowed_processors;
  // An allowed count of 0 or less gives no warning. The plural follows the processors, not the
  // copies.
  if (allowed > 0 && copies.copies > allowed) {
    measurement->warnings.push_back(
        {"copies_outnumber_processors",
         formatted(trPlural("%d copies ran on the %d processor this process may run on: they took "
                            "turns, and their scaling cannot exceed %d",
                            "%d copies ran on the %d processors this process may run on: they "
                            "took turns, and their scaling cannot exceed %d",
                            static_cast<unsigned long>(allowed)),
                   copies.copies, allowed, allowed)});
  }
  // Moved in last, since the warning above still reads the number of copies.
  measurement->copies = std::move(copies);
}

}  // namespace nopeustesti
