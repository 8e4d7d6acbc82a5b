#pragma once

#include <string>
#include <string_view>

namespace nopeustesti {

// Text from outside the program (an argument, a path, a file's contents) as a message to a
// terminal may show it, so that a stray escape sequence cannot retitle or repaint the user's
// terminal: every control character, C0 (below 32), DEL and C1 (U+0080 to U+009F, written as
// UTF-8), and every byte that is not part of well-formed UTF-8, as a backslash and three octal
// digits per byte. A lone byte from 0x80 to 0x9F is itself a C1 control to a terminal that does
// not decode UTF-8, and octal shows the bytes of a file name that is not UTF-8 exactly. The
// other characters stay as they are: they are letters.
std::string withControlBytesEscaped(std::string_view text);

}  // namespace nopeustesti
