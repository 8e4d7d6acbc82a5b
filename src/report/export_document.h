#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report/json_cursor.h"

namespace nopeustesti {

// An export of the measuring mode as its text holds it, read in one pass over the bytes with
// every byte checked, and nothing built but what a reader of exports takes from it: the
// comparison (which checks it strictly, see export_reader.h) and the measuring parent that
// reads its invocations' own exports. A key is absent, or of the kind the file gives it; what
// is of another kind is kept as its kind alone, so that a message can name it without quoting
// it. The views (raw objects) point into the text read.

// The shortest and the longest time a sample may give, in milliseconds: a nanosecond, the
// clock's resolution, and a day.
inline constexpr double kShortestSampleMs = 1e-6;
inline constexpr double kLongestSampleMs = 86400000;

// A value the reader wants: its kind, and itself when it is a number, a string or true/false.
struct ExportScalar {
  JsonKind kind = JsonKind::Absent;
  JsonNumber number{};
  bool boolean = false;
  std::string text;
};

// A list of numbers read straight into a vector: every number in its place (any other value
// as NaN there), and the first item that is no time a run can take (not a number, not above
// 0, below a nanosecond or above a day), as it is.
struct ExportSamples {
  JsonKind kind = JsonKind::Absent;
  std::vector<double> values;
  std::optional<std::size_t> first_impossible;
  ExportScalar impossible;
};

// A phase (phases[i]) or the whole run (total), of the export or of an invocation.
struct ExportFigure {
  JsonKind kind = JsonKind::Absent;
  ExportScalar phase;  // its number, for a phase
  ExportSamples samples_ms;
  ExportScalar jobs_median_ms;  // of --jobs
  ExportScalar scaling;
};

struct ExportContext {
  JsonKind kind = JsonKind::Absent;
  ExportScalar build_type;
  ExportScalar processor;
  ExportScalar processors;
  ExportScalar allowed_processors;
  ExportScalar kernel;
  std::string_view raw;  // the object as the file writes it
};

struct ExportFigures {
  JsonKind phases_kind = JsonKind::Absent;
  std::vector<ExportFigure> phases;  // in the file's order
  ExportFigure total;
};

struct ExportInvocation {
  JsonKind kind = JsonKind::Absent;
  ExportScalar pid;
  ExportScalar timestamp;
  ExportScalar runs;
  ExportContext context;
  ExportFigures figures;
};

struct ExportWarning {
  JsonKind kind = JsonKind::Absent;
  std::string text;  // of a plain text
  ExportScalar code;
  ExportScalar message;
};

struct ExportDocument {
  JsonKind kind = JsonKind::Absent;  // of the whole value
  ExportScalar schema_version;
  ExportScalar version;
  ExportScalar timestamp;
  ExportScalar host;
  ExportScalar description;
  ExportScalar runs;
  ExportScalar jobs;
  ExportScalar jobs_timed_from;
  ExportScalar cut_short;
  ExportContext context;
  ExportFigures figures;
  JsonKind invocations_kind = JsonKind::Absent;
  std::vector<ExportInvocation> invocations;
  JsonKind warnings_kind = JsonKind::Absent;
  std::vector<ExportWarning> warnings;
  // What the measuring parent reads of a child's own export: each warm-up run's whole time,
  // the first one's phases (in the object "warmup"), and what the results screen would show
  // (the object "classic": phase1 to phase4, total).
  ExportSamples warmup_total_ms;
  JsonKind warmup_kind = JsonKind::Absent;
  ExportSamples warmup_phases_ms;
  JsonKind classic_kind = JsonKind::Absent;
  std::array<ExportScalar, 5> classic{};
  // The first key given twice in any object of the file, by its place ("context.kernel").
  std::optional<std::string> key_given_twice;
};

// Reads the text as an export's document, checking every byte of it: throws JsonFault for what
// is no JSON (or nests more than deepest, or holds a number beyond a double) anywhere in it.
ExportDocument readExportDocument(std::string_view text, std::size_t deepest);

}  // namespace nopeustesti
