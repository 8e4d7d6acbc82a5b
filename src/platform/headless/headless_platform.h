#pragma once

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "console/platform.h"

namespace nopeustesti {

// Thrown when the program waits for a key and the script has none left: a scripted run ends
// there, and its screen can be read back.
struct ScriptExhausted {};

// Not a key: the keys behind it come only once the program waits for a key, as when the user
// types after a screen has come up rather than while a run is going.
inline const std::string kUntilIdle{"\xff\xffuntil-idle"};

// The platform without a window, for the tests, the fuzzers, the benchmarks and the program's
// own measuring mode: keys queued up front, a clock that is set, stepped or the system's, an
// observer of shown frames and of clock readings, and a silent mode that shows nothing.
class HeadlessPlatform : public Platform {
 public:
  HeadlessPlatform() = default;
  explicit HeadlessPlatform(std::vector<std::string> keys) : keys_(keys.begin(), keys.end()) {}
  // One that shows nothing and has no key, so that what is timed is the console and the screens
  // alone.
  static HeadlessPlatform silent() {
    HeadlessPlatform platform;
    platform.setSilent(true);
    return platform;
  }

  void queueKeys(const std::vector<std::string>& keys) {
    keys_.insert(keys_.end(), keys.begin(), keys.end());
  }
  std::size_t keysLeft() const { return keys_.size(); }

  // The clock: a fixed reading, optionally advanced by a step on every reading; or readings
  // handed out one by one (then the last repeats); or the system's local time of day.
  void setTime(TimeOfDay time) { time_ = time; }
  void setHundredthsPerReading(int step) { step_hundredths_ = step; }
  void setReadings(std::vector<TimeOfDay> readings) {
    readings_.assign(readings.begin(), readings.end());
  }
  void useSystemClock() { system_clock_ = true; }
  // Called at every reading of the clock, right before it is read.
  void setClockObserver(std::function<void()> observer) { clock_observer_ = std::move(observer); }

  // Silent: frames are neither shown nor counted, as when nobody watches.
  void setSilent(bool silent) { silent_ = silent; }
  // Called with every frame shown; the console shows one at every key poll after a change, so
  // this sees the screen as each poll found it.
  void setShowObserver(std::function<void(const Framebuffer&)> observer) {
    show_observer_ = std::move(observer);
  }

  void requestQuit() { quit_ = true; }

  int framesShown() const { return frames_shown_; }
  int waits() const { return waits_; }

  bool show(const Framebuffer& framebuffer, ShowWhen) override {
    if (silent_) return false;
    ++frames_shown_;
    if (show_observer_) show_observer_(framebuffer);
    return true;
  }
  std::string nextKey() override;
  // Throws ScriptExhausted when no key is left to come.
  void waitForInput() override;
  bool quitRequested() const override { return quit_; }
  TimeOfDay timeOfDay() override;

 private:
  std::deque<std::string> keys_;
  std::deque<TimeOfDay> readings_;
  TimeOfDay time_{12, 0, 0, 0};
  int step_hundredths_ = 0;
  bool system_clock_ = false;
  std::function<void()> clock_observer_;
  bool silent_ = false;
  std::function<void(const Framebuffer&)> show_observer_;
  bool quit_ = false;
  int frames_shown_ = 0;
  int waits_ = 0;
};

}  // namespace nopeustesti
