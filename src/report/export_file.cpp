#include "report/export_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "files/whole_output.h"
#include "report/export_target.h"

namespace nopeustesti {

Result<void> writeFileWhole(const std::string& path, const std::function<void(std::FILE*)>& write) {
  // Made in memory first, so that the file's own write, sync and close give their errors as
  // they are (a full disk as such, not as a stream's "input/output error").
  char* bytes = nullptr;
  std::size_t size = 0;
  std::FILE* memory = ::open_memstream(&bytes, &size);
  if (memory == nullptr) return Problem{std::strerror(errno)};
  write(memory);
  const bool made = std::ferror(memory) == 0;
  const int made_error = errno;
  if (std::fclose(memory) != 0 || !made) {
    std::free(bytes);
    return Problem{std::strerror(made ? errno : made_error)};
  }
  const OutputWritten written =
      writeOutputWhole(path, resultsFilesIn("."), std::string_view(bytes, size));
  std::free(bytes);
  if (written.written()) return {};
  if (written.refused != GuardedMatch::None) return Problem{whyRefused(written.refused)};
  if (written.error != 0) return Problem{std::strerror(written.error)};
  return Problem{whyNotWritten(written.kind, written.error)};
}

}  // namespace nopeustesti
