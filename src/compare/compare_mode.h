#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "compare/comparison.h"
#include "compare/slowdown_gate.h"
#include "report/output_format.h"

namespace nopeustesti {

struct CompareRequest {
  using CompareSort = nopeustesti::CompareSort;
  using CompareUnit = nopeustesti::CompareUnit;

  // Exports, and folders meaning the *.json files directly in them; the first is the baseline.
  std::vector<std::string> paths;
  double alpha = 0.05;  // above 0 and below 1
  bool pool = true;     // one entry for the exports of one machine
  CompareSort sort = CompareSort::Given;
  CompareUnit unit = CompareUnit::Invocations;  // what the test takes for its samples
  OutputFormat format = OutputFormat::Text;
  // The chart's file, drawn as PNG, SVG or PDF by its extension (.png, .svg, .pdf).
  std::optional<std::string> plot_path;
  // --fail-slower: the slowdown in per cent (above 0) beyond which an entry significantly slower
  // than the baseline in the whole run fails the comparison with kExitSlowerThanAllowed.
  std::optional<double> fail_slower_pct;
  // --sitting: how long after a sitting's first invocation one begun still shares its moment.
  double sitting_seconds = 600;
};

// Compares the exports of the measuring mode (--measure --export-json): for each entry, each
// phase and the whole run, the median with its interval, the speed ratio to the baseline and
// whether it is significant; prints it as text or JSON and draws the chart when asked.
// Returns the exit status: 0; 3 when an entry fails the slowdown gate of fail_slower_pct (after
// the whole report and the chart); 1 for a path that gives no export (one message on err naming
// it), a chart of more bars than it can show legibly, a chart that cannot be written, or too
// little memory for the comparison; 2 for a request that cannot be met as it is (fewer than two
// exports, an alpha outside (0, 1), a chart file of another kind, a slowdown not above 0).
int runComparison(const CompareRequest& request, std::FILE* out, std::FILE* err);

}  // namespace nopeustesti
