#include <csignal>
#include <cstring>

#include "report/termination_noting.h"
#include "report/termination_signals.h"

namespace nopeustesti {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];

extern "C" void noteSignal(int signal) {
  noteTerminationSignal(signal);
}

}  // namespace

struct TerminationNoted::Before {
  struct sigaction action[kSignalCount] {};  // what each signal did before
  bool noting[kSignalCount] = {};            // false: the signal was ignored and stays so
};

TerminationNoted::TerminationNoted() : before_(std::make_unique<Before>()) {
  startNotingSignals();
  struct sigaction note {};
  note.sa_handler = noteSignal;
  sigemptyset(&note.sa_mask);
  // No SA_RESTART: a write that blocks (a FIFO nobody reads) ends with EINTR, so that the signal
  // still stops the program; the step then fails cleanly and the mode ends.
  for (int i = 0; i < kSignalCount; ++i) {
    if (::sigaction(kSignals[i], nullptr, &before_->action[i]) != 0) continue;
    if (before_->action[i].sa_handler == SIG_IGN) continue;
    before_->noting[i] = ::sigaction(kSignals[i], &note, nullptr) == 0;
  }
}

TerminationNoted::~TerminationNoted() {
  for (int i = 0; i < kSignalCount; ++i) {
    if (before_->noting[i]) ::sigaction(kSignals[i], &before_->action[i], nullptr);
  }
}

std::string nameOfSignal(int signal) {
  const char* abbreviation = ::sigabbrev_np(signal);
  return abbreviation != nullptr ? std::string("SIG") + abbreviation : std::to_string(signal);
}

}  // namespace nopeustesti
