#include "launch/checked_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "report/termination_signals.h"
#include "text/messages.h"

namespace nopeustesti {

CheckedOutput::CheckedOutput(std::FILE* out) : out_(out) {
  const cookie_io_functions_t functions{nullptr, &CheckedOutput::passOn, nullptr, nullptr};
  stream_ = ::fopencookie(this, "w", functions);
  if (stream_ == nullptr) {
    // Without memory for a stream the output goes straight out; only the reason may be lost.
    stream_ = out_;
    return;
  }
  // A terminal still sees each line as it is printed.
  const int fd = ::fileno(out_);
  if (fd >= 0 && ::isatty(fd) == 1) std::setvbuf(stream_, nullptr, _IOLBF, 0);
}

CheckedOutput::~CheckedOutput() {
  if (stream_ != out_) std::fclose(stream_);
}

ssize_t CheckedOutput::passOn(void* cookie, const char* bytes, size_t size) {
  auto* self = static_cast<CheckedOutput*>(cookie);
  errno = 0;
  if (std::fwrite(bytes, 1, size, self->out_) == size && std::fflush(self->out_) == 0) {
    return static_cast<ssize_t>(size);
  }
  if (!self->failure_) self->failure_ = errno;
  return -1;
}

std::optional<int> CheckedOutput::finish() {
  errno = 0;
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
