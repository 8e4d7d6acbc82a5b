#include "platform/sdl/program_side_platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "console/framebuffer.h"

namespace nopeustesti {
namespace {

// What the program sees on its own thread, with no window to serve it: the test takes the
// window's part of the frame mailbox.
class ProgramSidePlatformTest : public ::testing::Test {
 protected:
  ProgramSidePlatform platform_{SDL_USEREVENT, nullptr};
};

// Timed work does not wait for a first frame to be asked for; after it, each waits until the
// window has shown the last and opens the box again.
TEST_F(ProgramSidePlatformTest, FirstFrameOfTimedWorkIsHandedOverAtOnce) {
  Framebuffer frame;
  frame.pixels.fill(13);
  ASSERT_TRUE(platform_.show(frame, ShowWhen::DuringWork));
  EXPECT_TRUE(platform_.frames().hasFrame());
  EXPECT_FALSE(platform_.show(frame, ShowWhen::DuringWork));

  const Framebuffer* taken = platform_.frames().take();
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(taken->pixels, frame.pixels);
  EXPECT_FALSE(platform_.show(frame, ShowWhen::DuringWork)) << "shown, but not yet opened again";
  platform_.frames().open();
  EXPECT_TRUE(platform_.show(frame, ShowWhen::DuringWork));
}

std::time_t realTimeNow() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec;
}

int secondsOfDay(const std::tm& t) {
  return (t.tm_hour * 60 + t.tm_min) * 60 + t.tm_sec;
}

TEST_F(ProgramSidePlatformTest, TimeOfDayIsTheLocalTime) {
  // The platform reads CLOCK_REALTIME; time() reads the kernel's coarse clock, which can lag it by
  // a tick, so that a reading just past a whole second would lie after the "after" of time().
  const std::time_t before = realTimeNow();
  const TimeOfDay reading = platform_.timeOfDay();
  const std::time_t after = realTimeNow();

  EXPECT_GE(reading.hundredths, 0);
  EXPECT_LE(reading.hundredths, 99);
  const int read = (reading.hours * 60 + reading.minutes) * 60 + reading.seconds;
  std::tm local_before{};
  std::tm local_after{};
  localtime_r(&before, &local_before);
  localtime_r(&after, &local_after);
  const int from = secondsOfDay(local_before);
  const int to = secondsOfDay(local_after);
  if (from <= to) {
    EXPECT_GE(read, from);
    EXPECT_LE(read, to);
  } else {  // midnight passed
    EXPECT_TRUE(read >= from || read <= to) << read;
  }
}

TEST_F(ProgramSidePlatformTest, TimeOfDayFollowsTheTimeZone) {
  const char* saved = std::getenv("TZ");
  const std::string saved_tz = saved ? saved : "";
  setenv("TZ", "UTC", 1);
  tzset();
  const TimeOfDay utc = platform_.timeOfDay();
  setenv("TZ", "XST-05:30", 1);  // five and a half hours east of UTC
  tzset();
  const TimeOfDay east = platform_.timeOfDay();
  if (saved) {
    setenv("TZ", saved_tz.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();

  const int utc_minutes = utc.hours * 60 + utc.minutes;
  const int east_minutes = east.hours * 60 + east.minutes;
  const int difference = ((east_minutes - utc_minutes) % 1440 + 1440) % 1440;
  // 330 minutes, or 331 if a minute turned between the readings.
  EXPECT_TRUE(difference == 330 || difference == 331) << difference;
}

}  // namespace
}  // namespace nopeustesti
