#pragma once

#include <string>
#include <string_view>

namespace nopeustesti {

// The program's texts are UTF-8 throughout; Windows speaks UTF-16 in its wide calls. These two
// are the one place where a text crosses, defined for the Windows build alone. A byte sequence
// that is not UTF-8, or a lone surrogate, becomes U+FFFD.
std::wstring wideFromUtf8(std::string_view text);
std::string utf8FromWide(std::wstring_view text);

}  // namespace nopeustesti
