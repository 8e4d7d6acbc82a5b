#include "measure/progress_line.h"

#include <unistd.h>

#include <string>

#include "console/messages.h"

namespace nopeustesti {

ProgressLine::ProgressLine(std::FILE* err) : err_(err), shown_(::isatty(::fileno(err)) == 1) {}

ProgressLine::~ProgressLine() {
  if (shown_ && shown_any_) std::fputs("\r\033[K", err_);
}

void ProgressLine::update(int done, int planned) {
  if (!shown_) return;
  shown_any_ = true;
  const std::string line =
      planned > 0 ? formatted(tr("Run %d/%d"), done, planned) : formatted(tr("Run %d"), done);
  std::fprintf(err_, "\r%s", line.c_str());
  std::fflush(err_);
}

}  // namespace nopeustesti
