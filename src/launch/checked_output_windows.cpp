#include "launch/checked_output.h"

namespace nopeustesti {

// Windows' C library has no stream of the program's own functions: the mode prints on out
// itself (passOn is not used), whose error stays set once a write has failed, so that a failure is
// still told at the end; its reason may then be lost ("write error" alone).
CheckedOutput::CheckedOutput(std::FILE* out) : out_(out), stream_(out) {}

CheckedOutput::~CheckedOutput() = default;

}  // namespace nopeustesti
