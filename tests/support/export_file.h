#pragma once

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nopeustesti::testing {

// An export of the measuring mode (--measure --export-json) for the comparison's tests, with
// every key an export has: those it promises as the test sets them, the others made up.
struct ExportFixture {
  std::string host = "kone1";
  std::optional<std::string> description;
  std::string version = "1.1.0";
  std::string build_type = "Release";
  std::optional<std::string> timestamp = "2026-12-25T02:40:00Z";
  std::array<std::vector<double>, 4> phases_ms;  // each phase's samples, run by run
  std::optional<std::vector<double>> total_ms;   // the phases' sums run by run when not set
  std::vector<std::pair<std::string, std::string>> warnings;  // code, message
};

// A machine whose runs took these whole times, split among the phases in the same shares in
// every run (90, 5, 3 and 2 %), so that each phase's speed ratio is the whole run's.
ExportFixture machineExport(std::string host, std::optional<std::string> description,
                            const std::vector<double>& whole_runs_ms);

// The times first_ms, first_ms + step_ms, ... (count of them), in an order that is not sorted.
std::vector<double> spreadTimes(double first_ms, double step_ms, int count);

// The export as its JSON text, of schema 1.
std::string exportJson(const ExportFixture& fixture);

// An export of schema 2 holding several invocations, each a machine whose whole runs took
// these times (split as machineExport splits them), with the top-level figures over all their
// runs together.
std::string invocationsExportJson(const std::string& host,
                                  const std::optional<std::string>& description,
                                  const std::vector<std::vector<double>>& whole_runs_ms);

// The export with the copies' figures of --jobs added: jobs copies whose whole runs' median
// took whole_median_ms (split among the phases as machineExport splits a run), with this
// scaling in every figure.
std::string withCopies(const std::string& export_json, int jobs, double whole_median_ms,
                       double scaling);

}  // namespace nopeustesti::testing
