#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "measure/measurement.h"
#include "report/termination_signals.h"

namespace nopeustesti {

// The variable that tells an invocation's process which one of how many it is ("2/5"), for its
// progress line.
inline constexpr const char* kInvocationVariable = "NOPEUSTESTI_INVOCATION";

struct InvocationsPlan {
  int count = 1;
  std::chrono::milliseconds pause{0};  // between one invocation's end and the next one's start
  // The program's arguments that make one invocation print its measurement as JSON.
  std::vector<std::string> arguments;
  std::string program = "/proc/self/exe";
  // Told in a pause, once a second: the invocation to come and the whole seconds left.
  std::function<void(int next, long long seconds_left)> waiting = [](int, long long) {};
};

struct InvocationsOutcome {
  std::vector<InvocationMeasurement> finished;
  bool cut_short = false;  // a noted signal ended them before the plan's count
  // Why they ended without a measurement for the program to report, "" when they did not: an
  // invocation that failed, for a message.
  std::string failure;
};

// Starts the plan's invocations one after another, each a fresh process of the program that
// writes its JSON on a pipe, waiting the pause between them. A noted signal is passed on to the
// invocation under way, which ends after its run, cut short, and is left out; in a pause it ends
// them at once. An invocation that ends otherwise than with 0 and a whole measurement ends them
// with the failure told. Progress: the invocation about to start and the count.
InvocationsOutcome measureInvocations(const InvocationsPlan& plan,
                                      const TerminationNoted& termination);

// One invocation's measurement from the JSON it wrote; nothing, with *why set, when it holds no
// whole measurement. Pure, so that the reading can be checked from fixed text.
std::optional<InvocationMeasurement> invocationFromJson(const std::string& json, int pid,
                                                        std::string* why);

}  // namespace nopeustesti
