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
#include <thread>

#include "measure/stopping_invocation.h"
#include "report/invocation_export.h"
#include "run_data/phase_times.h"
#include "text/messages.h"

extern char** environ;

namespace nopeustesti {

namespace {

// How often a wait looks whether a signal was noted.
constexpr std::chrono::milliseconds kSignalLook{100};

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
