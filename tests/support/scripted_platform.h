#pragma once

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "console/platform.h"

namespace nopeustesti::testing {

// Thrown when the program waits for a key and the script has none left: a flow test ends there
// and reads the screen back.
struct ScriptExhausted {};

inline const std::string kUp{'\0', 'H'};
inline const std::string kDown{'\0', 'P'};
inline const std::string kLeft{'\0', 'K'};
inline const std::string kRight{'\0', 'M'};
inline const std::string kEnter{"\r"};
inline const std::string kEsc{"\x1b"};
inline const std::string kBackspace{"\b"};
// Not a key: the keys behind it come only once the program waits for a key, as when the user
// types after a screen has come up rather than while a run is going.
inline const std::string kUntilIdle{"\xff\xffuntil-idle"};

// A headless platform: keys queued up front, a clock the test sets or steps, frames counted.
class ScriptedPlatform : public Platform {
 public:
  ScriptedPlatform() = default;
  explicit ScriptedPlatform(std::vector<std::string> keys) : keys_(keys.begin(), keys.end()) {}

  void queueKey(std::string key) { keys_.push_back(std::move(key)); }
  void queueKeys(const std::vector<std::string>& keys) {
    keys_.insert(keys_.end(), keys.begin(), keys.end());
  }
  std::size_t keysLeft() const { return keys_.size(); }

  // The clock: a fixed reading, optionally advanced by a step on every reading.
  void setTime(TimeOfDay time) { time_ = time; }
  void setHundredthsPerReading(int step) { step_hundredths_ = step; }
  // Readings handed out one by one (then the last repeats), for exact phase times.
  void setReadings(std::vector<TimeOfDay> readings) {
    readings_.assign(readings.begin(), readings.end());
  }

  void requestQuit() { quit_ = true; }

  // Called with every frame the console shows; the console shows one at every key poll after
  // a change, so this sees the screen as each poll found it.
  void setShowObserver(std::function<void(const Framebuffer&)> observer) {
    show_observer_ = std::move(observer);
  }

  int framesShown() const { return frames_shown_; }
  int nextKeyCalls() const { return next_key_calls_; }
  int waits() const { return waits_; }

  bool show(const Framebuffer& framebuffer, ShowWhen) override {
    ++frames_shown_;
    if (show_observer_) show_observer_(framebuffer);
    return true;
  }
  std::string nextKey() override;
  void waitForInput() override;
  bool quitRequested() const override { return quit_; }
  TimeOfDay timeOfDay() override;

 private:
  std::deque<std::string> keys_;
  std::deque<TimeOfDay> readings_;
  TimeOfDay time_{12, 0, 0, 0};
  int step_hundredths_ = 0;
  std::function<void(const Framebuffer&)> show_observer_;
  bool quit_ = false;
  int frames_shown_ = 0;
  int next_key_calls_ = 0;
  int waits_ = 0;
};

}  // namespace nopeustesti::testing
