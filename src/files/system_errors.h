#pragma once

#include <string>

#include "text/failure.h"

namespace nopeustesti {

// How the system's errors become failures; all of it is the system's part (file_system.h).

// The failure kind of a system error number.
FailureKind failureKindOf(int error);

// The kind of an error met on a path: a missing name is a missing file when its directory
// exists, and a missing path otherwise.
FailureKind failureKindOnPath(int error, const std::string& path);
// Fails with that kind, naming the path.
[[noreturn]] void failOnPath(int error, const std::string& path);

// ENOENT from a rename means either that the old name is missing or that the new name's
// directory is.
[[noreturn]] void failRename(int error, const std::string& old_path, const std::string& new_path);

}  // namespace nopeustesti
