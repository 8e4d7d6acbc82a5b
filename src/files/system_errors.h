#pragma once

#include <string>

#include "text/failure.h"

namespace nopeustesti {

// The failure kind of a system error number.
FailureKind failureKindOf(int error);

// The directory part of a path: "." for a bare name, "/" for a name in the root.
std::string parentDirectoryOf(const std::string& path);

// The kind of an error met on a path: a missing name is a missing file when its directory
// exists, and a missing path otherwise.
FailureKind failureKindOnPath(int error, const std::string& path);
// Fails with that kind, naming the path.
[[noreturn]] void failOnPath(int error, const std::string& path);

// ENOENT from a rename means either that the old name is missing or that the new name's
// directory is.
[[noreturn]] void failRename(int error, const std::string& old_path, const std::string& new_path);

// open(2), tried again when a signal interrupts it.
int openRetrying(const char* path, int flags, int mode = 0666);

}  // namespace nopeustesti
