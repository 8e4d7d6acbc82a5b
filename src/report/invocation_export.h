#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report/export_reader.h"
#include "run_data/run_stamps.h"

namespace nopeustesti {

// One invocation's export as the measuring parent of --invocations reads it: checked as the
// comparison checks a user's file, and then what the parent keeps of it that a comparison does
// not read, as strictly. A process of the program wrote it, but a process can go wrong, and
// what it wrote becomes the parent's own export.
struct InvocationExport {
  // Its counted runs, figure by figure in samples_ms (run r at place r of each).
  MeasurementExport exported;
  std::string timestamp;     // its start, as it wrote it
  std::string context_json;  // its "context" object as it wrote it, checked
  std::vector<double> warmup_total_ms;
  // The first warm-up run's phases, where it made a warm-up run.
  std::array<double, kPhaseCount> first_warmup_phases_ms{};
  // What the results screen would show of its median run (phases 1 to 4, then the whole run,
  // in seconds); nothing where it wrote null, for a time it could not show.
  std::array<std::optional<double>, kFigureCount> classic_s{};
  bool cut_short = false;
};

// The export in the text an invocation wrote; name says whose it is in messages. Throws
// BadExport, as the comparison's reader does, for what is no export of a single invocation.
InvocationExport parseInvocationExport(std::string_view json_text, const std::string& name);

}  // namespace nopeustesti
