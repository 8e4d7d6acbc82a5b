#pragma once

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "measure/measurement.h"
#include "report/output_format.h"

namespace nopeustesti {

// One export of the measurement into a file, or onto standard output for the path "-".
struct ExportRequest {
  OutputFormat format = OutputFormat::Json;
  std::string path;
};

struct MeasureRequest {
  MeasurePlan plan;
  OutputFormat format = OutputFormat::Text;  // the report on standard output, unless an export is
  std::vector<ExportRequest> exports;
  std::optional<std::string> save_description;  // code page 437, as the entry would take it
  // The measurement's name in its report and exports (--description, or else --save's text).
  std::optional<std::string> description;
  // Above 0: the measurement is made by so many fresh processes of the program, one after
  // another with the pause between them, each with the plan as its own (--invocations).
  int invocations = 0;
  std::chrono::milliseconds pause{0};
  // This process as one of those, as the environment tells it ("2/5", unchecked): it then leaves
  // the progress line to the process that started it. "" when it is not one.
  std::string invocation_label;
  std::string folder = ".";  // where the results file is
  // The folder of the results file as the user named it, for messages: the -C folder as typed,
  // the data home; "" for the current directory.
  std::string shown_folder;
  // How long the save waits for other saves to finish with the file: longer than the window's
  // wait, since a fleet of machines started at one moment saves at one moment, each in turn.
  std::chrono::milliseconds lock_wait{60'000};
  std::string system_root = "/";  // where the machine's context is read; tests give their own
};

// Measures the real benchmark run again and again without a window, reports it on out and into
// the exports, and saves the median run's precise record when asked; with copies (--jobs) the
// save is made before they start. SIGINT (Ctrl-C), SIGTERM and SIGHUP stop it after the step
// under way: during the runs, the runs so far are reported, cut short, and nothing further is
// exported or saved; an export or a save under way is finished (or, when the save waits for
// another, given up), and no further one begun. The status is then 128 + the signal. Threads or
// memory that cannot be had end it with a message and exit status 1.
// With invocations, the processes are measured in turn, and the report and exports hold them
// all; a signal ends the one under way after its run, leaves it out, and reports those finished,
// cut short, in the report and every export, without a save. An invocation that fails ends the
// mode with 1.
// Returns the exit status.
int runMeasurement(const MeasureRequest& request, std::FILE* out, std::FILE* err);

}  // namespace nopeustesti
