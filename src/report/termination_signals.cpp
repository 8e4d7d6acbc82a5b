#include "report/termination_signals.h"

#include <atomic>

#include "report/termination_noting.h"

namespace nopeustesti {

namespace {

// The first signal noted, 0 for none, and how many have come: set by the handler, read between a
// mode's steps. A signal handler can reach nothing else, so these two are the program's only
// variables outside its state objects (beside what it sets in the C library: the locale and
// text domain, getopt's place, the signals' dispositions). Atomic, since the copies of --jobs run
// on threads of their own and the handler may run on any of them; lock-free, so that a handler may
// set them.
std::atomic<int> noted_signal = 0;
std::atomic<int> noted_times = 0;
static_assert(std::atomic<int>::is_always_lock_free);

}  // namespace

void startNotingSignals() {
  noted_signal = 0;
  noted_times = 0;
}

void noteTerminationSignal(int signal) {
  int none = 0;
  noted_signal.compare_exchange_strong(none, signal);
  ++noted_times;
}

int TerminationNoted::signalNoted() const {
  return noted_signal;
}

int TerminationNoted::timesNoted() const {
  return noted_times;
}

int TerminationNoted::exitStatus() const {
  return exitStatusOfSignal(signalNoted());
}

int exitStatusOfSignal(int signal) {
  return 128 + signal;
}

bool isExitStatusOfSignal(int status) {
  return status > 128;
}

}  // namespace nopeustesti
