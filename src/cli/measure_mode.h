#pragma once

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "cli/output_format.h"

namespace nopeustesti {

struct MeasureRequest {
  int runs = 0;  // 0: as many as give at least two seconds of work, at least five counted
  OutputFormat format = OutputFormat::Text;
  std::optional<std::string> save_description;  // code page 437, as the entry would take it
  std::string directory = ".";                  // where the results file is
  // The folder of the results file as the user named it, for messages: the -C folder as typed,
  // the data home; "" for the current directory.
  std::string shown_folder;
  // How long the save waits for other saves to finish with the file: longer than the window's
  // wait, since a fleet of machines started at one moment saves at one moment, each in turn.
  std::chrono::milliseconds lock_wait{60'000};
};

// Runs the real benchmark run again and again without a window, timed with a monotonic
// nanosecond clock at the points where the interactive run reads the time of day, and prints
// each phase's median, minimum, maximum and spread with the machine's context (or JSON).
// Saves the median run's record when asked. Returns the exit status.
int runMeasurement(const MeasureRequest& request, std::FILE* out, std::FILE* err);

}  // namespace nopeustesti
