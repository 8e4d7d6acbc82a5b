#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "report/export_document.h"
#include "report/export_reader.h"

namespace nopeustesti::export_checks {

// What the reader checks of an export's document, key by key, with the messages that name the
// key at fault: the figures' and the invocations' checks; the rest is in export_reader.cpp.

// Why the file is not an export: the reason, to be told with the file's name.
class NotAnExport {
 public:
  explicit NotAnExport(std::string reason) : reason(std::move(reason)) {}
  std::string reason;
};

[[noreturn]] void lacks(const std::string& key);
// What a value is, for a message that names it without showing it: a file's value may be of
// any size.
std::string kindOf(JsonKind kind);
// A number as its text, which is short whatever the file; any other value by its kind.
std::string shownValue(const ExportScalar& value);
// A whole number that a long long holds, or nothing for any other value.
std::optional<long long> wholeOf(const ExportScalar& value);
const ExportScalar& present(const ExportScalar& value, const std::string& path);
std::string stringOf(ExportScalar& value, const std::string& path);
std::optional<std::string> optionalStringOf(ExportScalar& value);
void checkObject(JsonKind kind, const std::string& path);
// A list of times at key, each a positive number of milliseconds that a run can take (from a
// nanosecond to a day); it may be empty.
std::vector<double> timesOf(ExportSamples& samples, const std::string& key);

using FigureSamples = std::array<std::vector<double>, kFigureCount>;
// Where each figure's samples are in the file, for a message that names them.
using FigureKeys = std::array<std::string, kFigureCount>;

// The four phases, found by their numbers rather than by their places in the list, and the
// whole run, of the export itself (prefix "") or of one of its invocations, with runs where it
// gives them; their samples are moved out of the document.
void readFigures(ExportFigures& figures, const ExportScalar& runs, const std::string& prefix,
                 FigureSamples& samples_ms, FigureKeys& keys);

std::array<double, kFigureCount> mediansOf(const FigureSamples& samples_ms);

// The invocations of a schema 2 export, each checked as the export's own figures are, and
// against the samples at the top (top_keys name them); only their medians are kept.
void readInvocations(ExportDocument& document, const FigureKeys& top_keys,
                     MeasurementExport& exported);

}  // namespace nopeustesti::export_checks
