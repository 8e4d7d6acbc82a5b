#include "measure/measure_invocations.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <numeric>
#include <thread>

#include "console/messages.h"
#include "run_data/phase_times.h"

namespace nopeustesti {

namespace {

using nlohmann::json;

// A run from its phases' times in milliseconds, as its export gave them (to the nanosecond).
std::optional<MeasuredRun> runOfPhases(const std::array<double, kPhaseCount>& phases_ms) {
  MeasuredRun run;
  for (int phase = 1; phase <= kPhaseCount; ++phase) {
    const double ms = phases_ms[phase - 1];
    if (!std::isfinite(ms) || ms < 0 || ms > 1e9) return std::nullopt;
    run.readings_ns[phase] = run.readings_ns[phase - 1] + std::llround(ms * 1e6);
  }
  return run;
}

std::optional<double> numberIn(const json& value) {
  if (!value.is_number()) return std::nullopt;
  return value.get<double>();
}

// The classic times of the median run; a time the export had as null stays 0.
PhaseTimes classicOf(const json& classic) {
  PhaseTimes times;
  if (!classic.is_object()) return times;
  for (int k = 0; k <= kPhaseCount; ++k) {
    const std::string key = k < kPhaseCount ? "phase" + std::to_string(k + 1) : "total";
    if (const auto found = classic.find(key); found != classic.end()) {
      if (const auto seconds = numberIn(*found)) times.seconds[k] = static_cast<float>(*seconds);
    }
  }
  return times;
}

std::optional<InvocationMeasurement> readInvocation(const json& root, int pid) {
  if (!root.is_object() || root.value("cut_short", true)) return std::nullopt;
  InvocationMeasurement invocation;
  invocation.pid = pid;
  const json& timestamp = root.at("timestamp");
  const json& context = root.at("context");
  if (!timestamp.is_string() || !context.is_object()) return std::nullopt;
  invocation.timestamp = timestamp.get<std::string>();
  invocation.context_json = context.dump();
  // The counted runs, phase by phase.
  const json& phases = root.at("phases");
  if (!phases.is_array() || phases.size() != kPhaseCount) return std::nullopt;
  std::vector<std::array<double, kPhaseCount>> runs;
  for (int k = 0; k < kPhaseCount; ++k) {
    const json& samples = phases[k].at("samples_ms");
    if (!samples.is_array() || (k > 0 && samples.size() != runs.size())) return std::nullopt;
    if (k == 0) runs.resize(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
      const auto ms = numberIn(samples[i]);
      if (!ms) return std::nullopt;
      runs[i][k] = *ms;
    }
  }
  if (runs.empty()) return std::nullopt;
  for (const auto& phases_ms : runs) {
    const auto run = runOfPhases(phases_ms);
    if (!run) return std::nullopt;
    invocation.counted.push_back(*run);
  }
  // The warm-up: the first run's phases, the others' whole time.
  const json& warmup_totals = root.at("warmup_total_ms");
  if (!warmup_totals.is_array()) return std::nullopt;
  for (std::size_t i = 0; i < warmup_totals.size(); ++i) {
    const auto total_ms = numberIn(warmup_totals[i]);
    if (!total_ms) return std::nullopt;
    std::array<double, kPhaseCount> phases_ms{0, 0, 0, *total_ms};
    const json& first = root.at("warmup");
    if (i == 0 && first.is_object() && first.at("phases_ms").is_array() &&
        first.at("phases_ms").size() == kPhaseCount) {
      for (int k = 0; k < kPhaseCount; ++k) {
        const auto ms = numberIn(first.at("phases_ms")[k]);
        if (!ms) return std::nullopt;
        phases_ms[k] = *ms;
      }
    }
    const auto run = runOfPhases(phases_ms);
    if (!run) return std::nullopt;
    invocation.warmups.push_back(*run);
  }
  // Its median run, as it chose it: the lower middle of the whole runs.
  std::vector<std::size_t> order(invocation.counted.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return invocation.counted[a].totalMs() < invocation.counted[b].totalMs();
  });
  invocation.median_run = order[(order.size() - 1) / 2];
  invocation.counted[invocation.median_run].classic = classicOf(root.at("classic"));
  std::vector<double> totals;
  for (const MeasuredRun& run : invocation.counted) totals.push_back(run.totalMs());
  invocation.total = summarise(std::move(totals));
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

std::optional<InvocationMeasurement> invocationFromJson(const std::string& text, int pid,
                                                        std::string* why) {
  std::optional<InvocationMeasurement> invocation;
  try {
    invocation = readInvocation(json::parse(text), pid);
  } catch (const json::exception&) {
    invocation.reset();
  }
  if (!invocation) *why = tr("it wrote no whole measurement");
  return invocation;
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
    std::string why;
    auto invocation = invocationFromJson(ended.out, ended.pid, &why);
    if (!invocation) {
      outcome.failure = invocationFailed(number, plan.count, why);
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
