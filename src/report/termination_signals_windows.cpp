#include <windows.h>

#include <csignal>

#include "report/termination_noting.h"
#include "report/termination_signals.h"

namespace nopeustesti {

namespace {

// Closing the console, logging off and shutting down stand for a hang-up, by Linux's number for
// it, which Windows' C library does not name.
constexpr int kHangUp = 1;

BOOL WINAPI noteControlEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
      noteTerminationSignal(SIGINT);
      return TRUE;
    case CTRL_BREAK_EVENT:
      noteTerminationSignal(SIGBREAK);
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      // The system ends the process as soon as this returns, and a few seconds later if it
      // does not: the handler waits, so that the mode can finish the step under way and end on
      // its own with its status.
      noteTerminationSignal(kHangUp);
      ::Sleep(INFINITE);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

struct TerminationNoted::Before {
  bool noting = false;
};

TerminationNoted::TerminationNoted() : before_(std::make_unique<Before>()) {
  startNotingSignals();
  // A handler added comes before the ones already there; a process that ignores Ctrl-C (one
  // started in a process group of its own) is not given it, and keeps ignoring it.
  before_->noting = ::SetConsoleCtrlHandler(noteControlEvent, TRUE) != 0;
}

TerminationNoted::~TerminationNoted() {
  if (before_->noting) ::SetConsoleCtrlHandler(noteControlEvent, FALSE);
}

std::string nameOfSignal(int signal) {
  switch (signal) {
    case kHangUp:
      return "SIGHUP";
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGBREAK:
      return "SIGBREAK";
    default:
      return std::to_string(signal);
  }
}

}  // namespace nopeustesti
