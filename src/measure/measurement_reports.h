#pragma once

#include <cstdio>
#include <string>

#include "measure/measurement.h"
#include "report/output_format.h"

namespace nopeustesti {

// The report formats of a measurement, one file each.

// For people: each figure's median, minimum, maximum and spread, the warm-up, the results
// screen's figures of the median run, the context and the warnings.
void writeMeasurementText(const Measurement& measurement, std::FILE* out);

// For programs: one JSON object with the same, the intervals of the medians, every counted
// run's figures and the warnings' codes. Its keys are read by --compare.
void writeMeasurementJson(const Measurement& measurement, std::FILE* out);

// For spreadsheets: one row per counted run.
void writeMeasurementCsv(const Measurement& measurement, std::FILE* out);

// For documents: the report's table in Markdown, with the context and the warnings.
void writeMeasurementMarkdown(const Measurement& measurement, std::FILE* out);

// The report's first line, without its line end: the version and what was counted.
std::string measurementHeading(const Measurement& measurement);

// The line of a measurement cut short, without its line end: what cut it short.
std::string cutShortLine(const Measurement& measurement);

// The lines the reports give of the copies of --jobs, without their line ends: what the copies'
// table shows, the processors they ran on, and where they were pinned or why not.
std::string copiesHeading(const CopiesMeasurement& copies);
std::string topologyLine(const MachineContext& context);
std::string pinningLine(const CopiesMeasurement& copies);

// The one place where a measurement's format is picked: a new format is a file of its own and
// a line in measurement_formats.cpp.
void writeMeasurementReport(OutputFormat format, const Measurement& measurement, std::FILE* out);

}  // namespace nopeustesti
