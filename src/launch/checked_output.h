#pragma once

#include <sys/types.h>

#include <cstdio>
#include <optional>

namespace nopeustesti {

// Standard output as a mode that prints writes it, keeping the reason of the first write that
// failed until the end. The stream alone forgets it: after a failed flush in the middle of a
// mode (the measuring mode flushes before it saves) the held bytes are dropped, and the flush
// at the end succeeds with nothing to write.
class CheckedOutput {
 public:
  explicit CheckedOutput(std::FILE* out);
  ~CheckedOutput();
  CheckedOutput(const CheckedOutput&) = delete;
  CheckedOutput& operator=(const CheckedOutput&) = delete;

  // The stream to print on; it passes everything on to out.
  std::FILE* stream() const { return stream_; }

  // Flushes everything. Nothing when every byte reached out; otherwise the error number of the
  // first write that failed, 0 when the system did not tell it.
  std::optional<int> finish();

 private:
  static ssize_t passOn(void* cookie, const char* bytes, size_t size);

  std::FILE* out_;
  std::FILE* stream_;
  std::optional<int> failure_;
};

// Ends a mode that printed on output: when something could not be written, says so on err as
// the GNU tools do ("nopeustesti: write error: No space left on device") and makes the status
// 1, unless the mode's status is that of a signal that ended it (128 + the signal).
int withOutputChecked(int status, CheckedOutput& output, std::FILE* err);

}  // namespace nopeustesti
