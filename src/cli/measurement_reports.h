#pragma once

#include <cstdio>

#include "cli/measurement.h"

namespace nopeustesti {

// The report formats of a measurement, one file each.

// For people: each figure's median, minimum, maximum and spread, the warm-up, the results
// screen's figures of the median run, the context and the warnings.
void writeMeasurementText(const Measurement& measurement, std::FILE* out);

// For programs: one JSON object with the same, and every counted run's figures.
void writeMeasurementJson(const Measurement& measurement, std::FILE* out);

}  // namespace nopeustesti
