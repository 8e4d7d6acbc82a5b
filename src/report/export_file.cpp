#include "report/export_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "files/whole_output.h"
#include "report/export_target.h"

namespace nopeustesti {

bool writeFileWhole(const std::string& path, const std::function<void(std::FILE*)>& write,
                    std::string* error) {
  // Made in memory first, so that the file's own write, sync and close give their errors as
  // they are (a full disk as such, not as a stream's "input/output error").
  char* bytes = nullptr;
  std::size_t size = 0;
  std::FILE* memory = ::open_memstream(&bytes, &size);
  if (memory == nullptr) {
    *error = std::strerror(errno);
    return false;
  }
  write(memory);
  const bool made = std::ferror(memory) == 0;
  const int made_error = errno;
  if (std::fclose(memory) != 0 || !made) {
    std::free(bytes);
    *error = std::strerror(made ? errno : made_error);
    return false;
  }
  const OutputWritten written =
      writeOutputWhole(path, resultsFilesIn("."), std::string_view(bytes, size));
  std::free(bytes);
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
