#include "report/export_file.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#include "console/whole_output.h"
#include "report/export_target.h"
#include "report/memory_stream.h"

namespace nopeustesti {

bool writeFileWhole(const std::string& path, const std::function<void(std::FILE*)>& write,
                    std::string* error) {
  // Made in memory first, so that the file's own write, sync and close give their errors as
  // they are (a full disk as such, not as a stream's "input/output error").
  MemoryStream memory;
  if (memory.stream() == nullptr) {
    *error = std::strerror(errno);
    return false;
  }
  write(memory.stream());
  std::string bytes;
  int failed = 0;
  if (!memory.take(&bytes, &failed)) {
    *error = std::strerror(failed);
    return false;
  }
  const OutputWritten written =
      writeOutputWhole(path, resultsFilesIn("."), std::string_view(bytes));
  if (written.written()) return true;
  if (written.refused != GuardedMatch::None) {
    *error = whyRefused(written.refused);
  } else if (written.error != 0) {
    *error = std::strerror(written.error);
  } else {
    *error = whyNotWritten(written.kind, written.error);
  }
  return false;
}

}  // namespace nopeustesti
