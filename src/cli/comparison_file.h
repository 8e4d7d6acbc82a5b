#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace nopeustesti {

// Writes bytes to path through a new temporary file beside it (a hidden name: "." and path's
// own name, then a number), written, synced and renamed over path, so that a reader of path
// (another comparison of the folder, a browser) finds the old file or the whole new one, never
// a part. The file is made with mode 0666 less the umask, as any program's output. Returns why
// it failed, nothing when it did not; a failure leaves no temporary file behind.
std::optional<std::string> writeFileByRename(const std::string& path, std::string_view bytes);

}  // namespace nopeustesti
