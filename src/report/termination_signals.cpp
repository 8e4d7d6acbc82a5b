#include "report/termination_signals.h"

#include <atomic>
#include <csignal>
#include <cstring>

namespace nopeustesti {

namespace {

// The first signal noted, 0 for none, and how many have come: set by the handler, read between a
// mode's steps. A signal can reach nothing else, so these two values are the program's only
// state outside its state objects. Atomic, since the copies of --jobs run on threads of their
// own and the handler may run on any of them; lock-free, so that a handler may set them.
std::atomic<int> noted_signal = 0;
std::atomic<int> noted_times = 0;
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void noteSignal(int signal) {
  int none = 0;
  noted_signal.compare_exchange_strong(none, signal);
  ++noted_times;
}

}  // namespace

TerminationNoted::TerminationNoted() {
  noted_signal = 0;
  noted_times = 0;
  struct sigaction note {};
  note.sa_handler = noteSignal;
  sigemptyset(&note.sa_mask);
  // No SA_RESTART: a write that blocks (a FIFO nobody reads) ends with EINTR, so that the signal
  // still stops the program; the step then fails cleanly and the mode ends.
  for (int i = 0; i < kSignalCount; ++i) {
    if (::sigaction(kSignals[i], nullptr, &previous_[i]) != 0) continue;
    if (previous_[i].sa_handler == SIG_IGN) continue;
    noting_[i] = ::sigaction(kSignals[i], &note, nullptr) == 0;
  }
}

TerminationNoted::~TerminationNoted() {
  for (int i = 0; i < kSignalCount; ++i) {
    if (noting_[i]) ::sigaction(kSignals[i], &previous_[i], nullptr);
  }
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

std::string nameOfSignal(int signal) {
  const char* abbreviation = ::sigabbrev_np(signal);
  return abbreviation != nullptr ? std::string("SIG") + abbreviation : std::to_string(signal);
}

}  // namespace nopeustesti
