#include "launch/checked_output.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "report/termination_signals.h"
#include "text/messages.h"

namespace nopeustesti {

std::optional<int> CheckedOutput::finish() {
  errno = 0;
  // The flush runs passOn, whose recorded reason takes precedence over errno here.
  if (std::fflush(stream_) != 0 && !failure_) failure_ = errno;
  errno = 0;
  if ((std::fflush(out_) != 0 || std::ferror(out_) != 0) && !failure_) failure_ = errno;
  return failure_;
}

int withOutputChecked(int status, CheckedOutput& output, std::FILE* err) {
  const std::optional<int> failure = output.finish();
  if (!failure) return status;
  if (*failure != 0) {
    std::fprintf(err, "nopeustesti: %s: %s\n", tr("write error"), std::strerror(*failure));
  } else {
    std::fprintf(err, "nopeustesti: %s\n", tr("write error"));
  }
  // A mode that a signal ended says so in its status, as the signal itself would have; a hung-up
  // terminal that took the output with it is part of that.
  return isExitStatusOfSignal(status) ? status : EXIT_FAILURE;
}

}  // namespace nopeustesti
