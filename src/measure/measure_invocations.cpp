#include "measure/measure_invocations.h"

#include <cmath>
#include <csignal>
#include <cstring>
#include <thread>

#include "measure/stopping_invocation.h"
#include "report/invocation_export.h"

#include <nlohmann/json.hpp>
#include <numeric>

#include "run_data/phase_times.h"
#include "text/messages.h"

namespace nopeustesti {

namespace {

// A run from its phases' times in milliseconds, as its export gave them (to the nanosecond).
MeasuredRun runOfPhases(const std::array<double, kPhaseCount>& phases_ms) {
  MeasuredRun run;
  for (int phase = 1; phase <= kPhaseCount; ++phase) {
    run.readings_ns[phase] = run.readings_ns[phase - 1] + std::llround(phases_ms[phase - 1] * 1e6);
  }
  return run;
}

// The invocation as its checked export holds it: the times are known by now to be times a run
// can take.
InvocationMeasurement invocationOf(const InvocationExport& read, int pid) {
  InvocationMeasurement invocation;
  invocation.pid = pid;
  invocation.timestamp = read.timestamp;
  invocation.context_json = read.context_json;
  // The counted runs, phase by phase.
  const auto& samples_ms = read.exported.samples_ms;
  for (std::size_t r = 0; r < samples_ms[0].size(); ++r) {
    std::array<double, kPhaseCount> phases_ms{};
    for (std::size_t k = 0; k < kPhaseCount; ++k) phases_ms[k] = samples_ms[k][r];
    invocation.counted.push_back(runOfPhases(phases_ms));
  }
  // The warm-up: the first run's phases, the others' whole time.
  for (std::size_t i = 0; i < read.warmup_total_ms.size(); ++i) {
    invocation.warmups.push_back(
        runOfPhases(i == 0 ? read.first_warmup_phases_ms
                           : std::array<double, kPhaseCount>{0, 0, 0, read.warmup_total_ms[i]}));
  }
  // Its median run, as it chose it; a time the export had as null stays 0.
  invocation.median_run = medianRunOf(invocation.counted);
  PhaseTimes& classic = invocation.counted[invocation.median_run].classic;
  for (std::size_t k = 0; k < kFigureCount; ++k) {
    classic.seconds[k] = static_cast<float>(read.classic_s[k].value_or(0));
  }
  invocation.total = summarise(samples_ms[kPhaseCount]);
  return invocation;
}

std::string invocationFailed(int number, int count, const std::string& why) {
  return formatted(tr("invocation %d of %d failed: %s"), number, count, why.c_str());
}

// The pause before the next invocation, or less when a signal is noted during it.
void pauseFor(const InvocationsPlan& plan, InvocationsProgress* progress,
              const TerminationNoted& termination) {
  const auto until = std::chrono::steady_clock::now() + plan.pause;
  progress->in_pause = true;
  while (!termination.noted()) {
    const auto left = until - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) break;
    progress->pause_left_s = std::chrono::duration<double>(left).count();
    plan.progress(*progress);
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(left, kSignalLook));
  }
  progress->in_pause = false;
}

// A whole number of at most nine digits, without sign or leading zero, from the text's start.
std::optional<int> leadingNumber(std::string_view* text) {
  std::size_t digits = 0;
  while (digits < text->size() && (*text)[digits] >= '0' && (*text)[digits] <= '9') ++digits;
  if (digits == 0 || digits > 9 || (*text)[0] == '0') return std::nullopt;
  int number = 0;
  for (std::size_t i = 0; i < digits; ++i) number = number * 10 + ((*text)[i] - '0');
  text->remove_prefix(digits);
  return number;
}

}  // namespace

std::optional<InvocationNumber> invocationNumberFrom(std::string_view value) {
  const std::optional<int> number = leadingNumber(&value);
  if (!number || value.empty() || value.front() != '/') return std::nullopt;
  value.remove_prefix(1);
  const std::optional<int> count = leadingNumber(&value);
  if (!count || !value.empty() || *number > *count) return std::nullopt;
  return InvocationNumber{*number, *count};
}

Result<InvocationMeasurement> invocationFromJson(const std::string& text, int pid) {
  InvocationExport read;
  try {
    read = parseInvocationExport(text, tr("its output"));
  } catch (const BadExport& bad) {
    return Problem{bad.what()};
  }
  if (read.cut_short) return Problem{tr("it wrote no whole measurement")};
  return invocationOf(read, pid);
}

InvocationsOutcome measureInvocations(const InvocationsPlan& plan,
                                      const TerminationNoted& termination) {
  InvocationsOutcome outcome;
  InvocationsProgress progress;
  progress.count = plan.count;
  progress.pause_s = std::chrono::duration<double>(plan.pause).count();
  for (int number = 1; number <= plan.count; ++number) {
    if (number > 1) pauseFor(plan, &progress, termination);
    if (termination.noted()) {
      outcome.cut_short = true;
      return outcome;
    }
    std::vector<std::string> arguments{plan.program};
    arguments.insert(arguments.end(), plan.arguments.begin(), plan.arguments.end());
    const auto started = std::chrono::steady_clock::now();
    const auto runningFor = [&] {
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    };
    const InvocationEnded ended =
        runInvocation(plan.program, arguments, number, plan.count, termination, [&] {
          progress.running_s = runningFor();
          plan.progress(progress);
        });
    if (!ended.started) {
      outcome.failure = invocationFailed(number, plan.count, ended.how);
      return outcome;
    }
    if (!ended.ok) {
      // Ended by the signal passed on, or by one of the same keys and terminal: left out.
      if (termination.noted()) {
        outcome.cut_short = true;
        return outcome;
      }
      outcome.failure = invocationFailed(number, plan.count, ended.how);
      return outcome;
    }
    auto invocation = invocationFromJson(ended.out, ended.pid);
    if (!invocation) {
      outcome.failure = invocationFailed(number, plan.count, invocation.message());
      return outcome;
    }
    outcome.finished.push_back(std::move(*invocation));
    ++progress.finished;
    progress.finished_s += runningFor();
    progress.running_s = 0;
  }
  return outcome;
}

}  // namespace nopeustesti
