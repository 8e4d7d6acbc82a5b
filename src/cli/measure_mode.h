#pragma once

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/measurement.h"
#include "cli/output_format.h"

namespace nopeustesti {

// One export of the measurement into a file, or onto standard output for the path "-".
struct MeasureExport {
  OutputFormat format = OutputFormat::Json;
  std::string path;
};

struct MeasureRequest {
  MeasurePlan plan;
  OutputFormat format = OutputFormat::Text;  // the report on standard output, unless an export is
  std::vector<MeasureExport> exports;
  std::optional<std::string> save_description;  // code page 437, as the entry would take it
  std::string directory = ".";                  // where the results file is
  // The folder of the results file as the user named it, for messages: the -C folder as typed,
  // the data home; "" for the current directory.
  std::string shown_folder;
  // How long the save waits for other saves to finish with the file: longer than the window's
  // wait, since a fleet of machines started at one moment saves at one moment, each in turn.
  std::chrono::milliseconds lock_wait{60'000};
  std::string system_root = "/";  // where the machine's context is read; tests give their own
};

// The exit status of a measurement that Ctrl-C cut short, as shells give it.
inline constexpr int kExitInterrupted = 130;

// Measures the real benchmark run again and again without a window, reports it on out and into
// the exports, and saves the median run's precise record when asked. Ctrl-C (SIGINT) stops after
// the current run: the runs so far are reported, cut short, and nothing is exported or saved.
// Returns the exit status.
int runMeasurement(const MeasureRequest& request, std::FILE* out, std::FILE* err);

}  // namespace nopeustesti
