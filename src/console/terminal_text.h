#pragma once

#include <string>
#include <string_view>

namespace nopeustesti {

// Text from outside the program (an argument, a path) as a message to a terminal may show it:
// every control byte (below 32, and 127) as a backslash and three octal digits, so that a
// stray escape sequence cannot retitle or repaint the user's terminal. Bytes from 128 on stay
// as they are: they are UTF-8 letters.
std::string withControlBytesEscaped(std::string_view text);

}  // namespace nopeustesti
