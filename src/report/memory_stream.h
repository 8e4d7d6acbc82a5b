#pragma once

#include <cstdio>
#include <string>

namespace nopeustesti {

// A stream whose bytes stay in this process until they are taken whole: a report made before
// any of it is written. On Linux open_memstream; on Windows, which has none, a temporary file
// that only this process can open and that the system deletes when it is closed.
class MemoryStream {
 public:
  MemoryStream();
  ~MemoryStream();
  MemoryStream(const MemoryStream&) = delete;
  MemoryStream& operator=(const MemoryStream&) = delete;

  // Nothing, with errno set, when no stream could be made.
  std::FILE* stream() const { return stream_; }

  // Everything written so far. False, with *error set to the error number (0 when the system
  // did not tell it), when the stream failed on the way.
  bool take(std::string* text, int* error);

 private:
  // Before the stream, which is made with their places.
  char* bytes_ = nullptr;  // what open_memstream writes into
  std::size_t size_ = 0;
  std::FILE* stream_ = nullptr;
};

}  // namespace nopeustesti
