// The noting of SIGINT, SIGTERM and SIGHUP that lets the modes stop where they leave nothing
// half-written. The signals are raised in this process: while noted they end nothing.
#include "report/termination_signals.h"

#include <csignal>

#include <gtest/gtest.h>

namespace nopeustesti::testing {
namespace {

// What the signal does now.
void (*handlerOf(int signal))(int) {
  struct sigaction now {};
  ::sigaction(signal, nullptr, &now);
  return now.sa_handler;
}

extern "C" void elsewhere(int) {}

// Each test starts with the three signals at their defaults, whatever the test runner was started
// with (a background job of a script has SIGINT ignored), and leaves them as they were.
class TerminationNotedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    struct sigaction by_default {};
    by_default.sa_handler = SIG_DFL;
    sigemptyset(&by_default.sa_mask);
    for (int i = 0; i < 3; ++i) ::sigaction(kSignals[i], &by_default, &before_[i]);
  }
  void TearDown() override {
    for (int i = 0; i < 3; ++i) ::sigaction(kSignals[i], &before_[i], nullptr);
  }

 private:
  static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
  struct sigaction before_[3]{};
};

TEST_F(TerminationNotedTest, EachSignalIsNotedWithItsExitStatus) {
  struct Case {
    int signal;
    int status;
  };
  for (const Case& c : {Case{SIGINT, 130}, Case{SIGTERM, 143}, Case{SIGHUP, 129}}) {
    const TerminationNoted termination;
    EXPECT_FALSE(termination.noted());
    EXPECT_EQ(termination.signalNoted(), 0);
    ASSERT_EQ(std::raise(c.signal), 0);
    EXPECT_TRUE(termination.noted()) << c.signal;
    EXPECT_EQ(termination.signalNoted(), c.signal);
    EXPECT_EQ(termination.exitStatus(), c.status);
    EXPECT_TRUE(isExitStatusOfSignal(termination.exitStatus()));
  }
  EXPECT_FALSE(isExitStatusOfSignal(1));
  EXPECT_FALSE(isExitStatusOfSignal(2));
}

// A SIGTERM after a Ctrl-C does not change what the mode was stopped by.
TEST_F(TerminationNotedTest, TheFirstSignalCounts) {
  const TerminationNoted termination;
  ASSERT_EQ(std::raise(SIGINT), 0);
  ASSERT_EQ(std::raise(SIGTERM), 0);
  EXPECT_EQ(termination.signalNoted(), SIGINT);
  EXPECT_EQ(termination.exitStatus(), 130);
}

// Every signal is counted, the same one again too, so that a second Ctrl-C can ask for more
// than the first; a new noting counts from none.
TEST_F(TerminationNotedTest, EverySignalIsCounted) {
  {
    const TerminationNoted termination;
    EXPECT_EQ(termination.timesNoted(), 0);
    ASSERT_EQ(std::raise(SIGINT), 0);
    EXPECT_EQ(termination.timesNoted(), 1);
    ASSERT_EQ(std::raise(SIGINT), 0);
    ASSERT_EQ(std::raise(SIGHUP), 0);
    EXPECT_EQ(termination.timesNoted(), 3);
  }
  const TerminationNoted afresh;
  EXPECT_EQ(afresh.timesNoted(), 0);
}

// Each noting starts afresh, and leaves the signals as it found them.
TEST_F(TerminationNotedTest, StartsAfreshAndRestoresWhatTheSignalsDidBefore) {
  struct sigaction own {};
  own.sa_handler = elsewhere;
  sigemptyset(&own.sa_mask);
  ASSERT_EQ(::sigaction(SIGTERM, &own, nullptr), 0);
  {
    const TerminationNoted first;
    ASSERT_EQ(std::raise(SIGTERM), 0);
    EXPECT_TRUE(first.noted());
  }
  EXPECT_EQ(handlerOf(SIGTERM), &elsewhere);
  {
    const TerminationNoted second;
    EXPECT_FALSE(second.noted());
  }
}

// A signal ignored when the noting begins, as nohup ignores SIGHUP, stays ignored: a measurement
// started under nohup is not stopped by the hang-up it was protected from.
TEST_F(TerminationNotedTest, ASignalThatWasIgnoredStaysIgnored) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ASSERT_EQ(::sigaction(SIGHUP, &ignore, nullptr), 0);
  {
    const TerminationNoted termination;
    EXPECT_EQ(handlerOf(SIGHUP), SIG_IGN);
    ASSERT_EQ(std::raise(SIGHUP), 0);
    EXPECT_FALSE(termination.noted());
  }
  EXPECT_EQ(handlerOf(SIGHUP), SIG_IGN);
}

TEST_F(TerminationNotedTest, SignalsAreNamedAsKillNamesThem) {
  EXPECT_EQ(nameOfSignal(SIGTERM), "SIGTERM");
  EXPECT_EQ(nameOfSignal(SIGHUP), "SIGHUP");
  EXPECT_EQ(nameOfSignal(SIGINT), "SIGINT");
}

}  // namespace
}  // namespace nopeustesti::testing
