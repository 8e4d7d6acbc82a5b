/*
 * Moves from waiting to passed on to killed, never back; the grace runs from the passing on.
 */
#include "measure/stopping_invocation.h"

namespace nopeustesti {

StoppingInvocation::Step StoppingInvocation::stepAt(int signals_noted,
                                                    std::chrono::steady_clock::time_point now) {
  if (signals_noted == 0 || killed_) return Step::Wait;
  if (!passed_on_) {
    passed_on_ = true;
    signals_passed_on_ = signals_noted;
    passed_on_at_ = now;
    return Step::PassOn;
  }
  // Signals already noted when passing on count as one request; only later ones hasten the kill.
  if (signals_noted > signals_passed_on_ || now - passed_on_at_ >= grace_) {
    killed_ = true;
    return Step::Kill;
  }
  return Step::Wait;
}

}  // namespace nopeustesti
