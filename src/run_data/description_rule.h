#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "text/result.h"

namespace nopeustesti {

// What a machine's description may be, in the description entry and on the command line alike.

inline constexpr std::size_t kMaxDescriptionLength = 20;

// Whether the description entry takes this code page 437 byte: the space and the characters up
// to 0xA5 (the letters with accents), but not , . : ; which would break the results file's items.
bool descriptionEntryTakes(unsigned char byte);

// The description typed on a command line (UTF-8) as the description entry would take it:
// 1 to 20 characters of code page 437, none of them a control character or one of , . : ;
// Otherwise why the entry would refuse it, a usage error.
Result<std::string> descriptionFromCommandLine(std::string_view utf8);

}  // namespace nopeustesti
