#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

#include "measure/measure_invocations.h"
#include "measure/stopping_invocation.h"
#include "text/messages.h"

extern char** environ;

namespace nopeustesti {

namespace {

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

}  // namespace

std::string thisProgramFile() {
  return "/proc/self/exe";
}

InvocationEnded runInvocation(const std::string& program, const std::vector<std::string>& arguments,
                              int number, int count, const TerminationNoted& termination,
                              const std::function<void()>& tell) {
  InvocationEnded outcome;
  int pipe_ends[2];
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) {
    outcome.how = std::strerror(errno);
    return outcome;
  }
  std::vector<std::string> argv = arguments;
  std::vector<std::string> environment = environmentFor(number, count);
  const pid_t pid = startedWithOutputOn(program, argv, environment, pipe_ends[1]);
  const int start_error = errno;
  ::close(pipe_ends[1]);
  if (pid < 0) {
    ::close(pipe_ends[0]);
    outcome.how = std::strerror(start_error);
    return outcome;
  }
  outcome.started = true;
  outcome.pid = static_cast<int>(pid);
  Ended ended = readToTheEnd(pid, pipe_ends[0], termination, tell);
  outcome.out = std::move(ended.out);
  outcome.ok = WIFEXITED(ended.status) && WEXITSTATUS(ended.status) == 0;
  if (!outcome.ok) {
    outcome.how = WIFSIGNALED(ended.status)
                      ? formatted(tr("ended by %s"), nameOfSignal(WTERMSIG(ended.status)).c_str())
                      : formatted(tr("exit status %d"), WEXITSTATUS(ended.status));
  }
  return outcome;
}

}  // namespace nopeustesti
