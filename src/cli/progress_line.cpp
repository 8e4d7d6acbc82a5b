/*
 * Keeps a run counter on one terminal line by returning to its start for each update, and erases
 * it on destruction; when err is no terminal, nothing is written.
 */
#include "cli/progress_line.h"

#include <unistd.h>

namespace nopeustesti {

ProgressLine::ProgressLine(std::FILE* err) : err_(err), shown_(::isatty(::fileno(err)) == 1) {}

ProgressLine::~ProgressLine() {
  if (shown_ && shown_any_) std::fputs("\r\033[K", err_);
}

void ProgressLine::update(int done, int planned) {
  if (!shown_) return;
  shown_any_ = true;
  if (planned > 0) {
    std::fprintf(err_, "\rAjo %d/%d", done, planned);
  } else {
    std::fprintf(err_, "\rAjo %d", done);
  }
  // The text has no line end, so a buffered stream could hold it back.
  std::fflush(err_);
}

}  // namespace nopeustesti
