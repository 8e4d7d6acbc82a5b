// The console's control events that stand for the signals on Windows: noted instead of ending
// the program, by the numbers the exit statuses come from. An event goes to every process of a
// console, so the tests take a console of their own first unless theirs holds this process
// alone (the one they were started in may hold the test runner and its shell); the system gives the
// events on a thread of its own, so each test waits until one has come.
#include <windows.h>

#include <chrono>
#include <csignal>
#include <thread>

#include <gtest/gtest.h>

#include "report/termination_signals.h"

namespace nopeustesti::testing {
namespace {

// Catches what comes after the noting ends, which would otherwise end the test program.
BOOL WINAPI caught(DWORD) {
  return TRUE;
}

class ConsoleEventsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    DWORD processes[2] = {};
    if (::GetConsoleProcessList(processes, 2) != 1) {
      ::FreeConsole();
      ASSERT_TRUE(::AllocConsole()) << ::GetLastError();
    }
    ::SetConsoleCtrlHandler(nullptr, FALSE);
    ::SetConsoleCtrlHandler(caught, TRUE);
  }

  // Sends the event to every process of the console, this one among them, and waits until
  // the noting has it or a few seconds have gone.
  static bool sent(DWORD event, const TerminationNoted& termination) {
    const int before = termination.timesNoted();
    if (!::GenerateConsoleCtrlEvent(event, 0)) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (termination.timesNoted() == before && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }
};

TEST_F(ConsoleEventsTest, CtrlCIsNotedAsSigintWithTheStatusOfLinux) {
  const TerminationNoted termination;
  EXPECT_FALSE(termination.noted());
  ASSERT_TRUE(sent(CTRL_C_EVENT, termination)) << ::GetLastError();
  EXPECT_EQ(termination.signalNoted(), SIGINT);
  EXPECT_EQ(termination.exitStatus(), 130);
  EXPECT_TRUE(isExitStatusOfSignal(termination.exitStatus()));
}

// A second Ctrl-C is counted, for the end without waiting, and the first still names the end.
TEST_F(ConsoleEventsTest, EveryEventIsCountedAndTheFirstCounts) {
  const TerminationNoted termination;
  ASSERT_TRUE(sent(CTRL_C_EVENT, termination));
  ASSERT_TRUE(sent(CTRL_C_EVENT, termination));
  EXPECT_EQ(termination.timesNoted(), 2);
  EXPECT_EQ(termination.signalNoted(), SIGINT);
  const TerminationNoted afresh;
  EXPECT_EQ(afresh.timesNoted(), 0);
  EXPECT_FALSE(afresh.noted());
}

// A process that ignores Ctrl-C, as one started in a process group of its own does, is not
// stopped by it.
TEST_F(ConsoleEventsTest, ACtrlCThatWasIgnoredStaysIgnored) {
  ASSERT_TRUE(::SetConsoleCtrlHandler(nullptr, TRUE));
  {
    const TerminationNoted termination;
    ASSERT_TRUE(::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(termination.noted());
  }
  ::SetConsoleCtrlHandler(nullptr, FALSE);
}

TEST(TerminationNames, AreThoseOfLinuxForTheEventsThatStandForThem) {
  EXPECT_EQ(nameOfSignal(SIGINT), "SIGINT");
  EXPECT_EQ(nameOfSignal(SIGBREAK), "SIGBREAK");
  EXPECT_EQ(nameOfSignal(1), "SIGHUP");
  EXPECT_EQ(exitStatusOfSignal(SIGBREAK), 149);
  EXPECT_EQ(exitStatusOfSignal(1), 129);
}

}  // namespace
}  // namespace nopeustesti::testing
