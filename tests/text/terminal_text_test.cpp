#include "text/terminal_text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace nopeustesti {
namespace {

struct EscapeCase {
  const char* name;
  std::string text;
  std::string shown;
};

void PrintTo(const EscapeCase& c, std::ostream* out) {
  *out << c.name;
}

class ControlBytesEscaped : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(ControlBytesEscaped, AsThreeOctalDigits) {
  EXPECT_EQ(withControlBytesEscaped(GetParam().text), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ControlBytesEscaped,
    ::testing::Values(
        EscapeCase{"plain", "tulokset/kone 1", "tulokset/kone 1"}, EscapeCase{"empty", "", ""},
        EscapeCase{"titleSequence", "\033]0;X\a", "\\033]0;X\\007"},
        EscapeCase{"tabBeforeADigit", "\t1", "\\0111"},
        EscapeCase{"lineEnds", "a\r\nb", "a\\015\\012b"},
        EscapeCase{"nulByte", std::string("a\0b", 3), "a\\000b"},
        EscapeCase{"unitSeparator", "\x1f", "\\037"}, EscapeCase{"delete", "\x7f", "\\177"},
        EscapeCase{"blankAndTildeStay", " ~", " ~"},
        EscapeCase{"utf8Stays", "Ty\xc3\xb6kone", "Ty\xc3\xb6kone"},
        EscapeCase{"fourByteUtf8Stays", "\xf0\x9f\x96\xa5", "\xf0\x9f\x96\xa5"},
        // Noncharacters are well-formed text, and no terminal acts on them.
        EscapeCase{"noncharactersStay", "\xef\xbf\xbe\xef\xb7\x90", "\xef\xbf\xbe\xef\xb7\x90"},
        // U+009B opens a control sequence on terminals that take C1 controls.
        EscapeCase{"c1ControlSequenceIntroducer",
                   "\xc2\x9b"
                   "2J",
                   "\\302\\2332J"},
        EscapeCase{"firstC1", "\xc2\x80", "\\302\\200"},
        EscapeCase{"lastC1", "\xc2\x9f", "\\302\\237"},
        EscapeCase{"noBreakSpaceAfterTheC1Stays", "\xc2\xa0", "\xc2\xa0"},
        // The same byte alone is the C1 control itself to a terminal that does
        // not decode UTF-8.
        EscapeCase{"loneC1Byte", "\x9b[2J", "\\233[2J"},
        EscapeCase{"loneHighBytes", "\x80\xff", "\\200\\377"},
        EscapeCase{"latin1Name", "Ty\xf6kone", "Ty\\366kone"},
        EscapeCase{"sequenceCutAtTheEnd", "a\xc3", "a\\303"},
        EscapeCase{"sequenceCutBeforeALetter", "\xe2\x82x", "\\342\\202x"},
        EscapeCase{"leadBeforeDelete", "\xc2\x7f", "\\302\\177"},
        // An overlong ESC must not pass as a letter.
        EscapeCase{"overlongEscape", "\xc0\x9b", "\\300\\233"},
        EscapeCase{"surrogate", "\xed\xa0\x80", "\\355\\240\\200"},
        EscapeCase{"beyondTheLastCodePoint", "\xf4\x90\x80\x80", "\\364\\220\\200\\200"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nopeustesti
