#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nopeustesti::testing {

// Who a child process becomes before it runs its body; nothing given keeps the test's own user.
struct ChildUser {
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;
};

// Runs body in a child process (as user, when given) and returns what body returned, or nothing
// when the child did not end within the time limit (it is then killed) or broke. Keeps a body
// that hangs from hanging the test, and lets the tests, which run as root, drop privileges.
std::optional<std::string> runInChild(
    const std::function<std::string()>& body, const std::optional<ChildUser>& user = std::nullopt,
    std::chrono::milliseconds time_limit = std::chrono::seconds(20));

}  // namespace nopeustesti::testing
