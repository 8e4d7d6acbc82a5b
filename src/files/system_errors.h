#pragma once

#include <string>

#include "text/failure.h"

namespace nopeustesti {

// How the system's errors become failures. The table of error numbers is common; the rest is
// the system's part (file_system.h), and so are these two numbers, which the C library of some
// systems lacks (the system's folder gives its own, none of which a C library number uses).
extern const int kQuotaExceededError;  // the user's disk quota is used up (EDQUOT)
extern const int kNoMediumError;       // no medium in the drive (ENOMEDIUM)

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
