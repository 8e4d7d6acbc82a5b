/*
 * Runs the body on two memory streams and returns its status with the bytes written to each.
 */
#include "support/captured_output.h"

#include <cstdlib>

namespace nopeustesti::testing {

CapturedOutput captureOutput(const std::function<int(std::FILE* out, std::FILE* err)>& body) {
  CapturedOutput captured;
  char* out_bytes = nullptr;
  char* err_bytes = nullptr;
  std::size_t out_size = 0;
  std::size_t err_size = 0;
  std::FILE* out = ::open_memstream(&out_bytes, &out_size);
  std::FILE* err = ::open_memstream(&err_bytes, &err_size);
  captured.status = body(out, err);
  // Closing flushes each stream and settles its buffer pointer and size, so it must precede the
  // copies below.
  std::fclose(out);
  std::fclose(err);
  captured.out.assign(out_bytes, out_size);
  captured.err.assign(err_bytes, err_size);
  std::free(out_bytes);
  std::free(err_bytes);
  return captured;
}

}  // namespace nopeustesti::testing
