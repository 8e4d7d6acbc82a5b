#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nopeustesti::e2e {

// Where a child's standard output goes.
enum class StandardOutput {
  File,               // stdout_path
  Closed,             // closed, as by `program >&-`
  PipeWithoutReader,  // a pipe whose reading end is closed, as in `program | true` after true
};

struct ChildOptions {
  std::string working_directory;  // empty: the test's own
  // Environment changes over the test's own environment: a value sets, nullopt removes.
  std::map<std::string, std::optional<std::string>> environment;
  std::string stdout_path = "/dev/null";
  std::string stderr_path = "/dev/null";
  StandardOutput standard_output = StandardOutput::File;
  // A descriptor of the parent to hand to the child as descriptor 3 (-1: none).
  int pass_fd_as_3 = -1;
};

// A process this test started, known by its pid. It is killed and reaped when the object goes,
// and it dies with the test process even if the test crashes, so nothing is left behind.
class ChildProcess {
 public:
  // Starts argv[0] (a path) with the arguments. Throws std::runtime_error if it cannot start.
  ChildProcess(const std::vector<std::string>& argv, const ChildOptions& options);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }

  // The exit status once the process has exited (128 + signal when a signal ended it).
  std::optional<int> exitStatus();
  // Polls for the exit up to timeout; the exit status if it came.
  std::optional<int> waitForExit(std::chrono::milliseconds timeout);
  bool running() { return !exitStatus().has_value(); }

  // Sends signal, then waits up to grace for the exit, then kills. Returns the exit status.
  int stop(int signal, std::chrono::milliseconds grace);

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// The whole content of a file, "" if it cannot be read.
std::string readWholeFile(const std::string& path);

}  // namespace nopeustesti::e2e
