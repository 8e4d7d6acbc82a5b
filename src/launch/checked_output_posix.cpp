#include <unistd.h>

#include <cerrno>

#include "launch/checked_output.h"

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

}  // namespace nopeustesti
