#pragma once

#include <memory>
#include <string>

namespace nopeustesti {

// While one lives, SIGINT (Ctrl-C), SIGTERM and SIGHUP are noted instead of ending the program,
// so that a mode stops where it leaves nothing half-written: it asks noted() between its steps
// and lets the step under way (a run, a file written whole, a save) finish first. A signal that
// is ignored when one is made (as nohup ignores SIGHUP) stays ignored. Afterwards the signals do
// what they did before. Only one lives at a time.
//
// On Windows the console's control events stand for the signals and are noted by their numbers
// there: Ctrl-C as SIGINT, Ctrl-Break as SIGBREAK, and closing the console, logging off or
// shutting down as SIGHUP (1, as on Linux), so that the exit statuses are those a Linux shell
// shows: 130 for Ctrl-C, 149 for Ctrl-Break, 129 for a closed console. A process whose Ctrl-C
// is ignored (started in a process group of its own) keeps ignoring it.
class TerminationNoted {
 public:
  TerminationNoted();
  ~TerminationNoted();
  TerminationNoted(const TerminationNoted&) = delete;
  TerminationNoted& operator=(const TerminationNoted&) = delete;

  bool noted() const { return signalNoted() != 0; }
  // The first of the signals that came, 0 while none has.
  int signalNoted() const;
  // How many of the signals have come so far: a second one asks for an end without waiting.
  int timesNoted() const;
  // What a mode that a noted signal ended exits with: 128 + the signal, as shells show a
  // program that the signal ended (130 for Ctrl-C).
  int exitStatus() const;

 private:
  struct Before;  // what the signals did before, in the system's own terms
  std::unique_ptr<Before> before_;
};

// 128 + the signal.
int exitStatusOfSignal(int signal);
// Whether a mode's exit status says that a signal ended it.
bool isExitStatusOfSignal(int status);

// The signal's name as kill and the manuals give it: "SIGTERM".
std::string nameOfSignal(int signal);

}  // namespace nopeustesti
