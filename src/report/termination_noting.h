#pragma once

namespace nopeustesti {

// What the system's own bodies of TerminationNoted share: a new noting counts from none, and
// each signal or console event that comes is noted by its number. noteTerminationSignal is safe
// in a signal handler and on any thread.
void startNotingSignals();
void noteTerminationSignal(int signal);

}  // namespace nopeustesti
