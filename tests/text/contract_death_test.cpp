// Built only with NOPEUSTESTI_ASSERTIONS: a broken promise stops the program at once, saying
// where and which, instead of reading past an array or taking the median of nothing.
#include "text/contract.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/statistics.h"
#include "run_data/phase_times.h"
#include "run_data/run_stamps.h"
#include "text/result.h"

namespace nopeustesti::testing {
namespace {

class BrokenPromiseDeathTest : public ::testing::Test {
 protected:
  // The tests' binary runs threads of its own (the flow tests' program threads): the child of
  // a death test starts afresh rather than forking from the middle of them.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(BrokenPromiseDeathTest, TheBuildChecksItsPromises) {
  EXPECT_TRUE(kChecksPromises);
}

// Phases 1 to 4 only, on either side: the readings are the start and the four ends.
TEST_F(BrokenPromiseDeathTest, APhaseOutsideOneToFourStopsAtTheReadings) {
  const std::string broken =
      "run_stamps\\.h:[0-9]+: broken promise: phase >= 1 && phase <= "
      "kPhaseCount";
  for (const int phase : {0, kPhaseCount + 1}) {
    SCOPED_TRACE(phase);
    RunStamps stamps;
    EXPECT_DEATH(stamps.phaseEnd(phase) = 1, broken);
    const RunStamps& readings = stamps;
    EXPECT_DEATH(static_cast<void>(readings.phaseStart(phase)), broken);
    EXPECT_DEATH(static_cast<void>(PhaseTimes{}.phase(phase)), "phase_times\\.h:[0-9]+: broken");
  }
  // The promise's own edges are kept.
  RunStamps stamps;
  stamps.phaseEnd(kPhaseCount) = 2;
  EXPECT_EQ(stamps.phaseStart(1), 0);
  EXPECT_EQ(stamps.secondsSinceMidnight[kPhaseCount], 2);
}

TEST_F(BrokenPromiseDeathTest, TheMedianOfNoSamplesStops) {
  EXPECT_DEATH(static_cast<void>(median({})), "broken promise: !values\\.empty\\(\\)");
  EXPECT_DEATH(static_cast<void>(medianSummary({})), "broken promise: !values\\.empty\\(\\)");
  EXPECT_DEATH(static_cast<void>(summarise({})), "broken promise: !samples\\.empty\\(\\)");
  EXPECT_EQ(median({3.0}), 3.0);
}

TEST_F(BrokenPromiseDeathTest, AResultGivesNoValueWithAProblemNorAProblemWithAValue) {
  const Result<int> failed = Problem{"no", kExitUsage};
  EXPECT_DEATH(static_cast<void>(failed.value()), "broken promise: ok\\(\\)");
  const Result<int> made = 7;
  EXPECT_DEATH(static_cast<void>(made.problem()), "broken promise: !ok\\(\\)");
  const Result<void> done;
  EXPECT_DEATH(static_cast<void>(done.message()), "broken promise: !ok\\(\\)");
}

}  // namespace
}  // namespace nopeustesti::testing
