// Any bytes read as items, text and number by turns as the first byte says: no crash, no hang,
// every read that succeeds, or meets a number too large for a single, moves on through the
// file, and the reading ends at the end or at a byte 26 with more behind it.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "files/files.h"
#include "fuzz_files.h"
#include "platform/headless/headless_platform.h"
#include "text/failure.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace nopeustesti;
  const std::uint8_t kinds = size > 0 ? data[0] : 0;
  fuzzing::writeWholeFile(fuzzing::fuzzDirectory() + "/items.dat", data, size);
  FileChannels files(fuzzing::fuzzDirectory());
  files.openFile("items.dat", 1, FileMode::Input);
  std::size_t reads = 0;
  try {
    for (;; ++reads) {
      // Each read that succeeds takes at least one byte, so more reads than bytes is a hang.
      if (reads > size + 1) std::abort();
      if (kinds & (1u << (reads % 8))) {
        try {
          const float number = files.readNumber(1);
          static_cast<void>(number);
        } catch (const Failure& failure) {
          // The item of a number too large for a single is read all the same.
          if (failure.kind() != FailureKind::Overflow) throw;
        }
      } else {
        const std::string text = files.readText(1);
        if (text.size() > size) std::abort();
      }
    }
  } catch (const Failure& failure) {
    // The end, or a byte 26 with more behind it, which is damage at a line of the file.
    if (failure.kind() == FailureKind::EndMarkWithDataBehind) {
      if (failure.line() < 1 || static_cast<std::size_t>(failure.line()) > size) std::abort();
    } else if (failure.kind() != FailureKind::EndOfFile) {
      std::abort();
    }
  }
  return 0;
}
