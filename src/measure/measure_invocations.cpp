#include "measure/measure_invocations.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <nlohmann/json.hpp>
#include <numeric>
#include <thread>

#include "measure/stopping_invocation.h"
#include "run_data/phase_times.h"
#include "text/messages.h"

extern char** environ;

namespace nopeustesti {

namespace {

using nlohmann::json;

// How often a wait looks whether a signal was noted.
constexpr std::chrono::milliseconds kSignalLook{100};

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

std::vector<char*> pointersTo(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// The program's environment, with the invocation's number and count for its progress line.
std::vector<std::string> environmentFor(int number, int count) {
  const std::string prefix = std::string(kInvocationVariable) + "=";
  std::vector<std::string> variables;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    if (std::strncmp(*variable, prefix.c_str(), prefix.size()) != 0)
      variables.emplace_back(*variable);
  }
  variables.push_back(prefix + std::to_string(number) + "/" + std::to_string(count));
  return variables;
}

// Starts the program with its standard output on the descriptor; its pid, or -1 with errno set.
// Not through a shell, and with nothing run between the fork and the exec that is not safe
// there. The process dies with this one, so that a measurement killed outright leaves no
// invocation running on.
pid_t startedWithOutputOn(const std::string& program, std::vector<std::string>& arguments,
                          std::vector<std::string>& environment, int output) {
  const std::vector<char*> argv = pointersTo(arguments);
  const std::vector<char*> envp = pointersTo(environment);
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent ||
      ::dup2(output, STDOUT_FILENO) < 0) {
    ::_exit(127);
  }
  ::execve(program.c_str(), argv.data(), envp.data());
  ::_exit(127);  // as a shell says of a program it cannot run
}

struct Ended {
  int status = 0;  // as waitpid gave it
  std::string out;
};

// Reads the process's standard output to its end and reaps it, telling progress at each look. A
// noted signal is passed on and the process continued; one that does not end within the grace,
// or when a further signal comes, is killed. The reaping, too, only looks, so that a process that
// stops after closing its output is still reached.
Ended readToTheEnd(pid_t pid, int from, const TerminationNoted& termination,
                   const std::function<void()>& tell) {
  Ended ended;
  StoppingInvocation stopping(kInvocationStopGrace);
  const auto stopWhenAsked = [&] {
    switch (stopping.stepAt(termination.timesNoted(), std::chrono::steady_clock::now())) {
      case StoppingInvocation::Step::Wait:
        break;
      case StoppingInvocation::Step::PassOn:
        ::kill(pid, termination.signalNoted());
        ::kill(pid, SIGCONT);
        break;
      case StoppingInvocation::Step::Kill:
        ::kill(pid, SIGKILL);
        break;
    }
  };
  for (bool open = true; open;) {
    stopWhenAsked();
    tell();
    pollfd readable{from, POLLIN, 0};
    const int ready = ::poll(&readable, 1, static_cast<int>(kSignalLook.count()));
    if (ready == 0 || (ready < 0 && errno == EINTR)) continue;
    if (ready < 0) break;
    char bytes[65536];
    const ssize_t got = ::read(from, bytes, sizeof bytes);
    if (got < 0 && errno == EINTR) continue;
    open = got > 0;
    if (open) ended.out.append(bytes, static_cast<std::size_t>(got));
  }
  ::close(from);
  for (;;) {
    const pid_t reaped = ::waitpid(pid, &ended.status, WNOHANG);
    if (reaped == pid || (reaped < 0 && errno != EINTR)) break;
    stopWhenAsked();
    tell();
    std::this_thread::sleep_for(kSignalLook);
  }
  return ended;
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
  std::optional<InvocationMeasurement> invocation;
  try {
    invocation = readInvocation(json::parse(text), pid);
  } catch (const json::exception&) {
    invocation.reset();
  }
  if (!invocation) return Problem{tr("it wrote no whole measurement")};
  return std::move(*invocation);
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
    int pipe_ends[2];
    if (::pipe2(pipe_ends, O_CLOEXEC) != 0) {
      outcome.failure = invocationFailed(number, plan.count, std::strerror(errno));
      return outcome;
    }
    std::vector<std::string> arguments{plan.program};
    arguments.insert(arguments.end(), plan.arguments.begin(), plan.arguments.end());
    std::vector<std::string> environment = environmentFor(number, plan.count);
    const auto started = std::chrono::steady_clock::now();
    const pid_t pid = startedWithOutputOn(plan.program, arguments, environment, pipe_ends[1]);
    const int start_error = errno;
    ::close(pipe_ends[1]);
    if (pid < 0) {
      ::close(pipe_ends[0]);
      outcome.failure = invocationFailed(number, plan.count, std::strerror(start_error));
      return outcome;
    }
    const auto runningFor = [&] {
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    };
    const Ended ended = readToTheEnd(pid, pipe_ends[0], termination, [&] {
      progress.running_s = runningFor();
      plan.progress(progress);
    });
    if (!WIFEXITED(ended.status) || WEXITSTATUS(ended.status) != 0) {
      // Ended by the signal passed on, or by one of the same keys and terminal: left out.
      if (termination.noted()) {
        outcome.cut_short = true;
        return outcome;
      }
      outcome.failure = invocationFailed(
          number, plan.count,
          WIFSIGNALED(ended.status)
              ? formatted(tr("ended by %s"), nameOfSignal(WTERMSIG(ended.status)).c_str())
              : formatted(tr("exit status %d"), WEXITSTATUS(ended.status)));
      return outcome;
    }
    auto invocation = invocationFromJson(ended.out, static_cast<int>(pid));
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
