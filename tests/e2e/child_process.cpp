#include "e2e/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace nopeustesti::e2e {

namespace {

// Takes the changes by value so that defaults can be added; try_emplace leaves an entry the test
// has set, even one set to nullopt.
std::vector<std::string> childEnvironment(
    std::map<std::string, std::optional<std::string>> changes) {
  // The program speaks the language of its environment: English, as the tests expect it, unless
  // a test asks for another (LC_ALL wins over LANG and LC_MESSAGES; LANGUAGE would win over it).
  changes.try_emplace("LC_ALL", "C.UTF-8");
  changes.try_emplace("LANGUAGE", std::nullopt);
  std::vector<std::string> result;
  for (char** entry = environ; *entry; ++entry) {
    const std::string variable{*entry};
    // An entry without '=' counts as a name as a whole, because substr accepts npos as a length.
    const std::string name = variable.substr(0, variable.find('='));
    if (!changes.contains(name)) result.push_back(variable);
  }
  // A name mapped to nullopt was skipped in the loop above and is not added here, which is what
  // removes it.
  for (const auto& [name, value] : changes) {
    if (value) result.push_back(name + "=" + *value);
  }
  return result;
}

// Only async-signal-safe calls between fork and exec.
[[noreturn]] void execChild(const std::vector<char*>& argv, const std::vector<char*>& envp,
                            const ChildOptions& options, pid_t parent) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(127);  // the test died before the line above
  const int out = open(options.stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int err = open(options.stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out < 0 || err < 0) _exit(126);
  dup2(out, 1);
  dup2(err, 2);
  switch (options.standard_output) {
    case StandardOutput::File:
      break;
    case StandardOutput::Closed:
      close(1);
      break;
    case StandardOutput::PipeWithoutReader: {
      int ends[2];
      if (pipe(ends) != 0) _exit(124);
      close(ends[0]);
      dup2(ends[1], 1);
      close(ends[1]);
      break;
    }
  }
  // The program starts as from a shell: no signal ignored or blocked that the test runner (a
  // nohup, a background job, the runner's own pipes) may have ignored or blocked.
  struct sigaction by_default {};
  by_default.sa_handler = SIG_DFL;
  for (const int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP})
    sigaction(signal, &by_default, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  const int null_in = open("/dev/null", O_RDONLY);
  if (null_in >= 0) dup2(null_in, 0);
  if (options.pass_fd_as_3 >= 0) {
    if (options.pass_fd_as_3 == 3) {
      fcntl(3, F_SETFD, 0);
    } else {
      dup2(options.pass_fd_as_3, 3);
    }
  }
  // Nothing else of the test (its X connection, other children's pipes) leaks into the child.
  close_range(options.pass_fd_as_3 >= 0 ? 4 : 3, ~0u, 0);
  if (!options.working_directory.empty() && chdir(options.working_directory.c_str()) != 0) {
    _exit(125);
  }
  execve(argv[0], argv.data(), envp.data());
  _exit(127);
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const ChildOptions& options) {
  if (argv.empty()) throw std::invalid_argument("no program to start");
  std::vector<std::string> environment = childEnvironment(options.environment);
  std::vector<char*> argv_pointers;
  for (const std::string& a : argv) argv_pointers.push_back(const_cast<char*>(a.c_str()));
  argv_pointers.push_back(nullptr);
  // The pointers refer into environment, which must not change or go away before the fork.
  std::vector<char*> env_pointers;
  for (std::string& e : environment) env_pointers.push_back(e.data());
  env_pointers.push_back(nullptr);

  // Read before the fork, since getpid in the child would give the child's own number.
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error(std::string{"fork: "} + std::strerror(errno));
  if (pid_ == 0) execChild(argv_pointers, env_pointers, options, parent);
}

ChildProcess::~ChildProcess() {
  if (!status_) stop(SIGKILL, std::chrono::milliseconds{2000});
}

std::optional<int> ChildProcess::exitStatus() {
  if (status_) return status_;
  int status = 0;
  // Returns 0 while the child still runs, which leaves status_ empty.
  const pid_t result = waitpid(pid_, &status, WNOHANG);
  if (result == pid_) {
    if (WIFEXITED(status)) {
      status_ = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
      // Follows the shell's convention: a child ended by SIGKILL (9) gives 137.
      status_ = 128 + WTERMSIG(status);
    }
  }
  return status_;
}

std::optional<int> ChildProcess::waitForExit(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Asked before the deadline is checked, so even a timeout of zero looks once.
    if (const auto status = exitStatus()) return status;
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds{5});
  }
}

int ChildProcess::stop(int signal, std::chrono::milliseconds grace) {
  if (const auto status = exitStatus()) return *status;
  kill(pid_, signal);
  if (const auto status = waitForExit(grace)) return *status;
  kill(pid_, SIGKILL);
  int status = 0;
  // Waits without a limit, as SIGKILL cannot be caught or ignored.
  waitpid(pid_, &status, 0);
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return *status_;
}

std::string readWholeFile(const std::string& path) {
  std::ifstream in{path, std::ios::binary};
  std::ostringstream content;
  // For an empty or unopened file this inserts nothing and only sets a fail bit on content, so the
  // result is "".
  content << in.rdbuf();
  return content.str();
}

}  // namespace nopeustesti::e2e
