/*
 * Checks withControlBytesEscaped against a table of texts: control bytes come out as a backslash
 * and three octal digits, while printable ASCII and bytes from 0x80 up pass through unchanged.
 */
#include "console/terminal_text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace nopeustesti {
namespace {

struct EscapeCase {
  // Becomes part of the test's name, so it must be unique in the table and hold no spaces or
  // punctuation.
  const char* name;
  std::string text;
  std::string shown;
};

// Found by GoogleTest through argument-dependent lookup; a failure then shows the case's name
// rather than its raw bytes.
void PrintTo(const EscapeCase& c, std::ostream* out) {
  *out << c.name;
}

class ControlBytesEscaped : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(ControlBytesEscaped, AsThreeOctalDigits) {
  EXPECT_EQ(withControlBytesEscaped(GetParam().text), GetParam().shown);
}

// The width is fixed so that a following digit cannot be misread: a tab is 011 in octal, so a tab
// and "1" give \0111. The NUL case passes its length, 3, because the string would otherwise end at
// "a".
INSTANTIATE_TEST_SUITE_P(
    Texts, ControlBytesEscaped,
    ::testing::Values(EscapeCase{"plain", "tulokset/kone 1", "tulokset/kone 1"},
                      EscapeCase{"empty", "", ""},
                      EscapeCase{"titleSequence", "\033]0;X\a", "\\033]0;X\\007"},
                      EscapeCase{"tabBeforeADigit", "\t1", "\\0111"},
                      EscapeCase{"lineEnds", "a\r\nb", "a\\015\\012b"},
                      EscapeCase{"nulByte", std::string("a\0b", 3), "a\\000b"},
                      EscapeCase{"unitSeparator", "\x1f", "\\037"},
                      EscapeCase{"delete", "\x7f", "\\177"},
                      EscapeCase{"blankAndTildeStay", " ~", " ~"},
                      EscapeCase{"utf8Stays", "Ty\xc3\xb6kone", "Ty\xc3\xb6kone"},
                      EscapeCase{"loneHighBytesStay", "\x80\xff", "\x80\xff"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nopeustesti
