/*
 * Gathers a stream's bytes in a memory block that the C library grows, and copies them out on
 * request.
 */
#include <cerrno>
#include <cstdlib>

#include "report/memory_stream.h"

namespace nopeustesti {

MemoryStream::MemoryStream() : stream_(::open_memstream(&bytes_, &size_)) {}

MemoryStream::~MemoryStream() {
  if (stream_ != nullptr) std::fclose(stream_);
  // Freed only after fclose, which may still write to the block.
  std::free(bytes_);
}

bool MemoryStream::take(std::string* text, int* error) {
  // A write that failed left its error number.
  if (stream_ == nullptr || std::ferror(stream_) != 0) {
    *error = errno;
    return false;
  }
  errno = 0;
  // The flush brings bytes_ and size_ up to date.
  if (std::fflush(stream_) != 0) {
    *error = errno;
    return false;
  }
  text->assign(bytes_, size_);
  return true;
}

}  // namespace nopeustesti
