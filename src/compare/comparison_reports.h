#pragma once

#include <cstdio>

#include "compare/comparison.h"
#include "compare/slowdown_gate.h"
#include "report/output_format.h"

namespace nopeustesti {

// The report formats of a comparison, one file each.

// For people: the speed ratios of every entry (one row each, "~" where the difference is not
// significant, "?" where a single invocation leaves no verdict) with their geometric mean, the
// whole run's p and the invocations; then one line an entry saying its verdict in words, with
// what the test could have found where it found nothing; then the medians with their
// intervals, then the warnings.
void writeComparisonText(const Comparison& comparison, std::FILE* out);

// For programs: one JSON object with its schema_version, alpha, the baseline's place, the
// entries and the warnings; "gate" is null.
void writeComparisonJson(const Comparison& comparison, std::FILE* out);
// The same with the slowdown gate's outcome under "gate" (null when gate is null).
void writeComparisonJson(const Comparison& comparison, const SlowdownGate* gate, std::FILE* out);

// The version of the comparison's JSON: it grows by keys without changing it, and changes
// only when a key it has changes its meaning or goes.
inline constexpr int kComparisonSchemaVersion = 1;

// The slowdown gate's lines, after the text report: what fails it, what it could not tell,
// and its outcome.
void writeSlowdownGateText(const SlowdownGate& gate, const Comparison& comparison, std::FILE* out);

// The comparison as text or JSON; the formats of a measurement's exports it has not, and gives
// as text. A new format is a file of its own and a line in comparison_formats.cpp.
// With a gate (--fail-slower), its outcome too.
void writeComparisonReport(OutputFormat format, const Comparison& comparison,
                           const SlowdownGate* gate, std::FILE* out);

}  // namespace nopeustesti
