/*
 * Checks the rule for when the next frame may be shown, from the refresh rate and the time of the
 * last one. Times are plain nanosecond counts passed in by the tests, so nothing here sleeps or
 * reads a clock.
 */
#include "platform/sdl/frame_pacer.h"

#include <gtest/gtest.h>

namespace nopeustesti {
namespace {

constexpr std::uint64_t kMs = 1'000'000;

TEST(FramePacerTest, FrameIntervalFollowsTheRefreshRate) {
  // The division rounds down: 1,000,000,000 / 60 gives 16,666,666.
  EXPECT_EQ(FramePacer{60}.frameIntervalNs(), 16'666'666u);
  EXPECT_EQ(FramePacer{144}.frameIntervalNs(), 6'944'444u);
  EXPECT_EQ(FramePacer{50}.frameIntervalNs(), 20 * kMs);
}

TEST(FramePacerTest, UnknownRefreshRateCountsAsSixtyHertz) {
  EXPECT_EQ(FramePacer{0}.frameIntervalNs(), 16'666'666u);
  EXPECT_EQ(FramePacer{-1}.frameIntervalNs(), 16'666'666u);
}

TEST(FramePacerTest, FirstFrameIsAlwaysDue) {
  const FramePacer pacer{60};
  EXPECT_TRUE(pacer.due(0));
  EXPECT_TRUE(pacer.due(123 * kMs));
}

TEST(FramePacerTest, NextFrameIsDueOneFrameAfterTheLastShown) {
  FramePacer pacer{50};
  pacer.shown(1000 * kMs);
  EXPECT_FALSE(pacer.due(1000 * kMs));
  EXPECT_FALSE(pacer.due(1019 * kMs));
  // The limit is inclusive: one nanosecond short of 20 ms is too early, exactly 20 ms is due.
  EXPECT_FALSE(pacer.due(1020 * kMs - 1));
  EXPECT_TRUE(pacer.due(1020 * kMs));
  EXPECT_TRUE(pacer.due(5000 * kMs));
}

TEST(FramePacerTest, EachShownFrameRestartsTheInterval) {
  FramePacer pacer{50};
  pacer.shown(0);
  pacer.shown(15 * kMs);  // shown at once (ShowWhen::Now) in between
  EXPECT_FALSE(pacer.due(20 * kMs));
  EXPECT_TRUE(pacer.due(35 * kMs));
}

TEST(FramePacerTest, FramesInsideWorkComeAtMostTwentyASecond) {
  FramePacer pacer{60};
  pacer.shown(0);
  EXPECT_TRUE(pacer.due(17 * kMs));
  EXPECT_FALSE(pacer.due(17 * kMs, FramePacer::kWorkFrameIntervalNs));
  EXPECT_FALSE(pacer.due(49 * kMs, FramePacer::kWorkFrameIntervalNs));
  EXPECT_TRUE(pacer.due(50 * kMs, FramePacer::kWorkFrameIntervalNs));
  // At 10 Hz the display's own interval is 100 ms, longer than the 50 ms for work, and the longer
  // one decides.
  FramePacer slow_display{10};
  slow_display.shown(0);
  EXPECT_FALSE(slow_display.due(50 * kMs, FramePacer::kWorkFrameIntervalNs))
      << "never faster than the display";
}

}  // namespace
}  // namespace nopeustesti
