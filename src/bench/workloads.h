#pragma once

#include "console/console.h"

namespace nopeustesti {

// The four timed workloads of a run. Each draws on the phase screen already shown and reports
// the run's progress; an Esc read by its progress calls throws RunAbandoned out of it.
void arithmeticPhase(Console& console);
void graphicsPhase(Console& console);
void executionPhase(Console& console);
void textPhase(Console& console);

// The subroutine of the execution phase: an empty counted loop from 1 to 10.
void countToTen();

}  // namespace nopeustesti
