// What a measurement of several invocations does to the one under way when a signal comes: the
// decision alone, with a clock of the test's own, and the invocation's number from its variable.
#include "measure/stopping_invocation.h"

#include <gtest/gtest.h>

#include <string>

#include "measure/measure_invocations.h"

namespace nopeustesti::testing {
namespace {

using namespace std::chrono_literals;
using Step = StoppingInvocation::Step;

const std::chrono::steady_clock::time_point kStart{1000s};

TEST(StoppingInvocationTest, WaitsUntilASignalComes) {
  StoppingInvocation stopping(3s);
  EXPECT_EQ(stopping.stepAt(0, kStart), Step::Wait);
  EXPECT_EQ(stopping.stepAt(0, kStart + 1h), Step::Wait);
}

// The signal is passed on once; the process is killed when it has not ended within the grace.
TEST(StoppingInvocationTest, KillsWhatHasNotEndedWithinTheGrace) {
  StoppingInvocation stopping(3s);
  EXPECT_EQ(stopping.stepAt(1, kStart), Step::PassOn);
  EXPECT_EQ(stopping.stepAt(1, kStart + 100ms), Step::Wait);
  EXPECT_EQ(stopping.stepAt(1, kStart + 2999ms), Step::Wait);
  EXPECT_EQ(stopping.stepAt(1, kStart + 3s), Step::Kill);
  EXPECT_EQ(stopping.stepAt(1, kStart + 4s), Step::Wait);
  EXPECT_EQ(stopping.stepAt(2, kStart + 5s), Step::Wait);
}

// A further signal asks for the end at once; the grace counts from the signal passed on, even
// when several had come before the first look.
TEST(StoppingInvocationTest, KillsAtAFurtherSignal) {
  StoppingInvocation stopping(3s);
  EXPECT_EQ(stopping.stepAt(2, kStart), Step::PassOn);
  EXPECT_EQ(stopping.stepAt(2, kStart + 1s), Step::Wait);
  EXPECT_EQ(stopping.stepAt(3, kStart + 1100ms), Step::Kill);
  EXPECT_EQ(stopping.stepAt(4, kStart + 1200ms), Step::Wait);
}

// Only the form the measurement itself writes names an invocation; anything else, escape
// sequences and a NUL among them, is no invocation's number.
TEST(InvocationNumberTest, IsTheMeasurementsOwnForm) {
  const struct {
    std::string value;
    int number;  // 0: refused
    int count;
  } cases[] = {
      {"1/1", 1, 1},
      {"2/5", 2, 5},
      {"1000/1000", 1000, 1000},
      {"", 0, 0},
      {"3/2", 0, 0},
      {"0/5", 0, 0},
      {"02/5", 0, 0},
      {"2/05", 0, 0},
      {"+2/5", 0, 0},
      {"2 /5", 0, 0},
      {"2/5 ", 0, 0},
      {"2/", 0, 0},
      {"/5", 0, 0},
      {"2", 0, 0},
      {"2/5/7", 0, 0},
      {"1234567890/1234567890", 0, 0},
      {std::string("2/5\0\033[2J", 8), 0, 0},
      {"2/5\033]0;title\007", 0, 0},
      {"\xc2\x9b"
       "2J1/2",
       0, 0},
  };
  for (const auto& c : cases) {
    const auto found = invocationNumberFrom(c.value);
    if (c.number == 0) {
      EXPECT_FALSE(found.has_value()) << c.value;
      continue;
    }
    ASSERT_TRUE(found.has_value()) << c.value;
    EXPECT_EQ(found->number, c.number);
    EXPECT_EQ(found->count, c.count);
  }
}

}  // namespace
}  // namespace nopeustesti::testing
