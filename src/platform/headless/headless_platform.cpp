/*
 * Plays back scripted keys and clock readings. nextKey stops at a kUntilIdle marker and
 * waitForInput removes it, which releases the keys behind it.
 */
#include "platform/headless/headless_platform.h"

#include "platform/system_clock.h"

namespace nopeustesti {

std::string HeadlessPlatform::nextKey() {
  if (keys_.empty() || keys_.front() == kUntilIdle) return {};
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

void HeadlessPlatform::waitForInput() {
  ++waits_;
  if (keys_.empty()) throw ScriptExhausted{};
  if (keys_.front() == kUntilIdle) keys_.pop_front();
}

TimeOfDay HeadlessPlatform::timeOfDay() {
  if (clock_observer_) clock_observer_();
  if (system_clock_) return systemTimeOfDay();
  // Queued readings take precedence over the stepped time, and the system clock over both.
  if (!readings_.empty()) {
    const TimeOfDay reading = readings_.front();
    if (readings_.size() > 1) readings_.pop_front();
    return reading;
  }
  const TimeOfDay reading = time_;
  if (step_hundredths_ != 0) {
    int total = ((time_.hours * 60 + time_.minutes) * 60 + time_.seconds) * 100 + time_.hundredths +
                step_hundredths_;
    // Wraps at midnight: 23:59:59.99 plus 5 hundredths becomes 0:00:00.04.
    total %= 24 * 60 * 60 * 100;
    time_ = {total / 360000, total / 6000 % 60, total / 100 % 60, total % 100};
  }
  return reading;
}

}  // namespace nopeustesti
