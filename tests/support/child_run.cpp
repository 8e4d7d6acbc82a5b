/*
 * Forks a child that runs the body and sends its string back through a pipe, while the parent
 * collects the bytes under a deadline. End of file marks the end of the result, and the exit
 * status then tells a complete result from a broken one: 2 is a failed change of user, 3 an
 * exception and 4 a failed write.
 */
#include "support/child_run.h"

#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace nopeustesti::testing {

namespace {

[[noreturn]] void runChild(int out, const std::function<std::string()>& body,
                           const std::optional<ChildUser>& user) {
  // The groups and the gid go first, while the process still has the privilege to change them;
  // setresuid gives it away.
  if (user && (::setgroups(user->groups.size(), user->groups.data()) != 0 ||
               ::setresgid(user->gid, user->gid, user->gid) != 0 ||
               ::setresuid(user->uid, user->uid, user->uid) != 0)) {
    ::_exit(2);
  }
  std::string result;
  try {
    result = body();
  } catch (...) {
    ::_exit(3);
  }
  const char* data = result.data();
  std::size_t left = result.size();
  while (left > 0) {
    const ssize_t written = ::write(out, data, left);
    if (written <= 0) ::_exit(4);
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  ::_exit(0);
}

}  // namespace

std::optional<std::string> runInChild(const std::function<std::string()>& body,
                                      const std::optional<ChildUser>& user,
                                      std::chrono::milliseconds time_limit) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return std::nullopt;
  // Output still buffered here would be copied by fork and could be written by both processes.
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_ends[0]);
    runChild(pipe_ends[1], body, user);
  }
  ::close(pipe_ends[1]);
  std::string result;
  bool ended = false;
  const auto deadline = std::chrono::steady_clock::now() + time_limit;
  while (child > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd readable{pipe_ends[0], POLLIN, 0};
    // A timeout or an interrupted poll goes back to the deadline check instead of ending the loop.
    if (::poll(&readable, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[4096];
    const ssize_t count = ::read(pipe_ends[0], buffer, sizeof buffer);
    if (count <= 0) {
      ended = count == 0;
      break;
    }
    result.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(pipe_ends[0]);
  if (child <= 0) return std::nullopt;
  // Without the kill, waitpid would block on a child that hangs.
  if (!ended) ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return result;
}

}  // namespace nopeustesti::testing
