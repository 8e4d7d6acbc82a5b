#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace nopeustesti {

// The text of one number, held without allocating so that it can be made inside a phase.
struct NumberText {
  std::array<char, 64> bytes{};
  std::uint8_t length = 0;

  std::string_view view() const { return {bytes.data(), length}; }
  // The text without the blank of the sign position and the trailing blank.
  std::string_view withoutBlanks() const {
    std::string_view text = view();
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
  }
};

// The default number form: sign position ("-" or a blank), at most seven significant digits
// decided on the exact decimal value of the single, plain or exponent form, one trailing blank.
NumberText defaultNumberForm(float value);

// The picture form for pictures such as "###", "##.##" and "###:": digit positions, optional
// point and decimals, then literal characters. Halves round away from zero; a number up to four
// positions too wide is written whole after a "%".
NumberText pictureForm(std::string_view picture, float value);

// The number that an item of a text file stands for: the longest prefix of optional sign,
// digits, optional point and digits, optional exponent E or D with optional sign and digits,
// rounded once to single precision; what follows is ignored, so "12abc" reads as 12 and "abc"
// as 0. A number that rounds beyond the largest single fails (Failure Overflow), as a number
// too large for its type; one too small for the smallest reads as 0. The item is edited in
// place (D becomes e) so that it need not be copied.
float parseNumber(std::string& item);

}  // namespace nopeustesti
