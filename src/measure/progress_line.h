#pragma once

#include <cstdio>
#include <string>

#include "measure/measurement.h"

namespace nopeustesti {

// Whether the progress line is drawn on its stream.
enum class ProgressShown { OnTerminal, Never };

// The line as it reads after a run: the invocation (when one of several), the warm-up or the
// counted runs with a bar, the median so far and the time the runs still to come would take at
// it: "Invocation 2/3  Run 4/10 [######----------] median 68.4 ms, about 1 s left".
std::string progressText(const RunProgress& progress, const std::string& invocation_label);

// The line in the pause before an invocation: "Invocation 3/5 starts in 9 min 59 s".
std::string pauseText(int next, int count, long long seconds_left);

// The measuring mode's progress on standard error while it runs, only when that is a terminal;
// wiped again at the end, so that what follows starts on a clean line.
class ProgressLine {
 public:
  // Shown when err is a terminal. invocation_label: "2/3" for one invocation of several.
  explicit ProgressLine(std::FILE* err, std::string invocation_label = {});
  ProgressLine(std::FILE* err, ProgressShown shown, std::string invocation_label);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  void update(const RunProgress& progress);
  void show(const std::string& line);

 private:
  std::FILE* err_;
  bool shown_;
  std::string invocation_label_;
  bool shown_any_ = false;
};

}  // namespace nopeustesti
