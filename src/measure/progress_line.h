#pragma once

#include <cstdio>

namespace nopeustesti {

// The measuring mode's "Ajo 3/11" on standard error while it runs, only when that is a terminal;
// wiped again at the end, so that what follows starts on a clean line.
class ProgressLine {
 public:
  explicit ProgressLine(std::FILE* err);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // planned is 0 when the number of runs is open.
  void update(int done, int planned);

 private:
  std::FILE* err_;
  bool shown_;
  bool shown_any_ = false;
};

}  // namespace nopeustesti
