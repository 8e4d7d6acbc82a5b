#pragma once

#include <cstdio>

#include "compare/comparison.h"
#include "report/output_format.h"

namespace nopeustesti {

// The report formats of a comparison, one file each.

// For people: the speed ratios of every entry (one row each, "~" where the difference is not
// significant, "?" where a single invocation leaves no verdict) with their geometric mean, the
// whole run's p and the invocations; then one line an entry saying its verdict in words, with
// what the test could have found where it found nothing; then the medians with their
// intervals, then the warnings.
void writeComparisonText(const Comparison& comparison, std::FILE* out);

// For programs: one JSON object with alpha, the baseline's place, the entries and the warnings.
void writeComparisonJson(const Comparison& comparison, std::FILE* out);

// The comparison as text or JSON; the formats of a measurement's exports it has not, and gives
// as text. A new format is a file of its own and a line in comparison_formats.cpp.
void writeComparisonReport(OutputFormat format, const Comparison& comparison, std::FILE* out);

}  // namespace nopeustesti
