#include "report/export_file.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#include "files/whole_output.h"
#include "report/export_target.h"
#include "report/memory_stream.h"

namespace nopeustesti {

Result<void> writeFileWhole(const std::string& path, const std::function<void(std::FILE*)>& write) {
  // Made in memory first, so that the file's own write, sync and close give their errors as
  // they are (a full disk as such, not as a stream's "input/output error").
  MemoryStream memory;
  if (memory.stream() == nullptr) return Problem{std::strerror(errno)};
  write(memory.stream());
  std::string bytes;
  int failed = 0;
  if (!memory.take(&bytes, &failed)) return Problem{std::strerror(failed)};
  const OutputWritten written =
      writeOutputWhole(path, resultsFilesIn("."), std::string_view(bytes));
  if (written.written()) return {};
  if (written.refused != GuardedMatch::None) return Problem{whyRefused(written.refused)};
  if (written.error != 0) return Problem{std::strerror(written.error)};
  return Problem{whyNotWritten(written.kind, written.error)};
}

}  // namespace nopeustesti
