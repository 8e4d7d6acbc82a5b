#pragma once

#include <cstdio>
#include <optional>

namespace nopeustesti {

// Acts on the command line before any window opens: prints the help or the version on out, or
// a usage error with its hint on err, and otherwise makes the results folder the options name
// the current directory; the measuring and table modes then run there without a window.
// Returns the exit status when the program ends here (0 after help or version, 2 after a
// usage error, 1 when the folder cannot be used, the mode's own status), nothing when the
// window is to open.
std::optional<int> prepareLaunch(int argc, char* argv[], std::FILE* out, std::FILE* err);

}  // namespace nopeustesti
