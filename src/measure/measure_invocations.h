#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "measure/measurement.h"
#include "report/termination_signals.h"
#include "text/result.h"

namespace nopeustesti {

// The variable that tells an invocation's process which one of how many it is ("2/5"), so that
// it leaves the progress line to the measurement that started it.
inline constexpr const char* kInvocationVariable = "NOPEUSTESTI_INVOCATION";

// One invocation among those of a measurement, as the variable tells it.
struct InvocationNumber {
  int number = 0;
  int count = 0;
};

// The variable's value when it is the form the measurement writes, "N/K": two whole numbers
// without sign, blank or leading zero, 1 <= N <= K; nothing for any other text.
std::optional<InvocationNumber> invocationNumberFrom(std::string_view value);

// How long an invocation may take to end after a signal was passed on to it before it is
// killed: it ends after its run, and a run takes a fraction of a second.
inline constexpr std::chrono::seconds kInvocationStopGrace{3};

// The program's own file, to start it again: /proc/self/exe on Linux, the module's file (UTF-8)
// on Windows.
std::string thisProgramFile();

struct InvocationsPlan {
  int count = 1;
  std::chrono::milliseconds pause{0};  // between one invocation's end and the next one's start
  // The program's arguments that make one invocation print its measurement as JSON.
  std::vector<std::string> arguments;
  std::string program = thisProgramFile();
  // Told about ten times a second while an invocation runs and in the pauses.
  std::function<void(const InvocationsProgress&)> progress = [](const InvocationsProgress&) {};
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
// invocation under way, which is continued at once in case it is stopped and ends after its
// run, cut short, and is left out; one that has not ended kInvocationStopGrace later, or when
// a further signal comes, is killed. In a pause a signal ends them at once. An invocation that
// ends otherwise than with 0 and a whole measurement ends them with the failure told.
InvocationsOutcome measureInvocations(const InvocationsPlan& plan,
                                      const TerminationNoted& termination);

// How one invocation's process ended.
struct InvocationEnded {
  std::string out;  // all it wrote on its standard output
  int pid = 0;      // its process id
  bool ok = false;  // it ended with exit status 0
  std::string how;  // otherwise how it ended, for a message ("exit status 3"); also why it
                    // could not be started
  bool started = false;
};

// Starts the program with the arguments (the first is its name for itself) and the variable
// kInvocationVariable set to number/count, its standard output on a pipe, and reads that to
// its end, telling tell at each look (about ten times a second). A noted signal is passed on
// and the process continued; one that does not end within kInvocationStopGrace, or when a
// further signal comes, is killed. The process dies with this one, so that a measurement killed
// outright leaves no invocation running on. The system's own body: on Linux fork and exec
// through no shell, the parent's death signal, and the signal itself passed on with SIGCONT
// after it; on Windows CreateProcessW on the same console, in a job object that ends it with
// this process, nothing passed on (the console's events reach every process attached to it,
// as a terminal's signals reach its foreground process group), and the job terminated with
// 137 (128 + SIGKILL) to kill it.
InvocationEnded runInvocation(const std::string& program, const std::vector<std::string>& arguments,
                              int number, int count, const TerminationNoted& termination,
                              const std::function<void()>& tell);

// How often a wait for an invocation looks whether a signal was noted.
inline constexpr std::chrono::milliseconds kSignalLook{100};

// One invocation's measurement from the JSON it wrote, read and checked as strictly as the
// comparison reads a user's export (report/invocation_export.h); otherwise the reason, which
// names the key at fault, when it holds no whole measurement. Pure, so that the reading can be
// checked from fixed text.
Result<InvocationMeasurement> invocationFromJson(const std::string& json, int pid);

}  // namespace nopeustesti
