#pragma once

#include <chrono>

namespace nopeustesti {

// What a measurement does to the invocation under way once a signal has come, so that the
// signal always ends it: it passes the signal on and continues the process at once, since a
// stopped one (SIGSTOP, a debugger, SIGTTOU) would otherwise hold the signal until someone
// continued it; it kills the process when it has not ended within the grace, or at a further
// signal. Only the decision: the caller sends the signals, and gives the clock, so that the
// decision can be checked with any times. (On Windows the console has given the invocation the
// event already, so passing on sends nothing there.)
class StoppingInvocation {
 public:
  enum class Step {
    Wait,    // nothing to do now
    PassOn,  // send the noted signal, then SIGCONT
    Kill,    // SIGKILL
  };

  explicit StoppingInvocation(std::chrono::steady_clock::duration grace) : grace_(grace) {}

  // Asked at each look, with how many signals have come so far and the time now. Each step
  // other than Wait is given once.
  Step stepAt(int signals_noted, std::chrono::steady_clock::time_point now);

 private:
  std::chrono::steady_clock::duration grace_;
  bool passed_on_ = false;
  bool killed_ = false;
  int signals_passed_on_ = 0;
  std::chrono::steady_clock::time_point passed_on_at_{};
};

}  // namespace nopeustesti
