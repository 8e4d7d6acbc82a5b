#pragma once

#include <cstdio>

#include "measure/measure_mode.h"
#include "measure/measurement.h"
#include "measure/progress_line.h"
#include "report/termination_signals.h"

namespace nopeustesti {

// What the measuring mode does with a measurement it has made, step by step: the save before
// the copies (so that a machine without the threads or the memory for them keeps the single
// copy's record) and the copies (--jobs), the report on out, each export, and the save.
//
// One rule for a signal, applied before each step: once one is noted, the step under way
// finishes and no further one starts, but for those that keep what was measured: the report,
// always, and the exports of invocations cut short, each of which is a whole measurement (their
// save is not made, as for runs cut short). Copies that do not start for it leave the
// measurement cut short. The mode then ends as the signal would (runMeasurement).
//
// Returns the status of the steps: 1 when an export or the save failed, else 0. Throws
// CopiesFailed (measure_copies.h) and std::bad_alloc.
int reportAndSave(Measurement& measurement, const MeasureRequest& request, ProgressShown shown,
                  const TerminationNoted& termination, std::FILE* out, std::FILE* err);

}  // namespace nopeustesti
