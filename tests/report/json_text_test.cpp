#include "report/json_text.h"

#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace nopeustesti::testing {
namespace {

using namespace std::string_literals;

// The number grammar of JSON, strictly: an optional "-", then "0" or digits without a leading
// zero, an optional "." with at least one digit, an optional e or E with an optional sign and
// at least one digit.
bool isJsonNumber(std::string_view text) {
  std::size_t at = 0;
  const auto isDigit = [&] { return at < text.size() && text[at] >= '0' && text[at] <= '9'; };
  const auto skipDigits = [&] {
    const std::size_t start = at;
    while (isDigit()) ++at;
    return at > start;
  };
  const auto skip = [&](std::string_view any_of) {
    if (at < text.size() && any_of.find(text[at]) != std::string_view::npos) {
      ++at;
      return true;
    }
    return false;
  };
  skip("-");
  if (!skip("0") && !skipDigits()) return false;
  if (skip(".") && !skipDigits()) return false;
  if (skip("eE")) {
    skip("+-");
    if (!skipDigits()) return false;
  }
  return at == text.size();
}

TEST(JsonNumberGrammar, TellsNumbersFromAlmostNumbers) {
  for (const char* number : {"0", "-0", "0.5", "-12.34", "1E+20", "1.234568E-02", "7e3"}) {
    EXPECT_TRUE(isJsonNumber(number)) << number;
  }
  for (const char* other :
       {"", "-", ".5", "-.5", "1.", "01", "+1", "1E", "1E+", "0x1", "1 ", "null", "NaN", "INF"}) {
    EXPECT_FALSE(isJsonNumber(other)) << other;
  }
}

struct StringCase {
  const char* name;
  std::string text;
  std::string literal;
};

class JsonString : public ::testing::TestWithParam<StringCase> {};

TEST_P(JsonString, QuotesAndEscapes) {
  EXPECT_EQ(jsonString(GetParam().text), GetParam().literal);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, JsonString,
    ::testing::Values(StringCase{"empty", "", R"("")"},
                      StringCase{"plain", "Koko testi", R"("Koko testi")"},
                      StringCase{"quotes", R"(sanoi "moi")", R"("sanoi \"moi\"")"},
                      StringCase{"backslashes", R"(C:\tmp\\x)", R"("C:\\tmp\\\\x")"},
                      StringCase{"lineEndsAndTab", "a\nb\r\tc", R"("a\nb\r\tc")"},
                      StringCase{"otherControls", "\x01-\x1f-"s + '\0',
                                 R"("\u0001-\u001f-\u0000")"},
                      // Delete is no control character to JSON.
                      StringCase{"delete", "\x7f", "\"\x7f\""},
                      // Bytes of two, three and four byte sequences, none of them below 0x20
                      // once read unsigned.
                      StringCase{"utf8", "Ty\xc3\xb6kone \xe2\x82\xac \xf0\x9d\x84\x9e",
                                 "\"Ty\xc3\xb6kone \xe2\x82\xac \xf0\x9d\x84\x9e\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JsonStringControls, EscapesEveryControlCharacter) {
  constexpr std::string_view kHex = "0123456789abcdef";
  for (int code = 0; code < 0x20; ++code) {
    std::string escape;
    if (code == '\n') {
      escape = R"(\n)";
    } else if (code == '\r') {
      escape = R"(\r)";
    } else if (code == '\t') {
      escape = R"(\t)";
    } else {
      escape = R"(\u00)"s + kHex[code / 16] + kHex[code % 16];
    }
    EXPECT_EQ(jsonString(std::string(1, static_cast<char>(code))), "\"" + escape + "\"") << code;
  }
}

struct NumberCase {
  const char* name;
  double value;
  int decimals;
  std::string json;
};

class JsonNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(JsonNumber, HasTheDecimalsAskedFor) {
  const std::string json = jsonNumber(GetParam().value, GetParam().decimals);
  EXPECT_EQ(json, GetParam().json);
  if (json != "null") {
    EXPECT_TRUE(isJsonNumber(json)) << json;
  }
}

constexpr double kInfinity = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Values, JsonNumber,
    ::testing::Values(NumberCase{"zero", 0, 3, "0.000"}, NumberCase{"padded", 1.5, 6, "1.500000"},
                      // 12.3456 is held a little below itself, far from the half that would decide.
                      NumberCase{"rounded", 12.3456, 2, "12.35"},
                      NumberCase{"belowOneKeepsItsZero", 0.25, 3, "0.250"},
                      NumberCase{"negative", -3.75, 2, "-3.75"},
                      NumberCase{"negativeBelowOne", -0.125, 1, "-0.1"},
                      NumberCase{"noDecimalsNoPoint", 42, 0, "42"},
                      // Held as 1234567.89100000006...
                      NumberCase{"manyDigits", 1234567.891, 6, "1234567.891000"},
                      // 2^203 has 62 digits; with its point and decimal it is longer than a fixed
                      // buffer of 64 bytes holds, and must still come out whole.
                      NumberCase{
                          "largerThanAFixedBuffer", std::ldexp(1.0, 203), 1,
                          "12855504354071922204335696738729300820177623950262342682411008.0"},
                      NumberCase{"nan", std::nan(""), 3, "null"},
                      NumberCase{"infinity", kInfinity, 3, "null"},
                      NumberCase{"negativeInfinity", -kInfinity, 0, "null"}),
    [](const auto& info) { return std::string(info.param.name); });

struct NumberFormCase {
  const char* name;
  float value;
  std::string json;
};

class JsonFromNumberForm : public ::testing::TestWithParam<NumberFormCase> {};

TEST_P(JsonFromNumberForm, IsTheNumberFormWithAZeroBeforeThePoint) {
  const std::string json = jsonFromNumberForm(GetParam().value);
  EXPECT_EQ(json, GetParam().json);
  if (json != "null") {
    EXPECT_TRUE(isJsonNumber(json)) << json;
  }
}

constexpr float kSingleInfinity = std::numeric_limits<float>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Values, JsonFromNumberForm,
    ::testing::Values(
        // The number form writes ".5" and "-.5".
        NumberFormCase{"half", 0.5f, "0.5"}, NumberFormCase{"negativeHalf", -0.5f, "-0.5"},
        // Held as 12.340000152...: seven digits give 12.34000, trailing zeros dropped.
        NumberFormCase{"twoDecimals", 12.34f, "12.34"}, NumberFormCase{"zero", 0.0f, "0"},
        // Negative zero is not below zero: its sign position is a blank.
        NumberFormCase{"negativeZero", -0.0f, "0"}, NumberFormCase{"whole", 100.0f, "100"},
        NumberFormCase{"sevenDigitsStayPlain", 1234567.0f, "1234567"},
        // Held as 100000002004087734272: seven digits 1000000, then trailing zeros dropped.
        NumberFormCase{"largeExponent", 1e20f, "1E+20"},
        NumberFormCase{"tenMillion", 1e7f, "1E+07"},
        // Eight digits: the eighth (8) rounds the seventh up.
        NumberFormCase{"eightDigits", 12345678.0f, "1.234568E+07"},
        // Held as 0.0123456697...: the eighth digit 9 rounds up to 1234567, eight places after
        // the point.
        NumberFormCase{"negativeExponent", -0.01234567f, "-1.234567E-02"},
        // Held as 1.0000000117E-7: the last digit seven places after the point stays plain.
        NumberFormCase{"sevenPlacesAfterThePoint", 1e-7f, "0.0000001"},
        NumberFormCase{"negativeBelowOne", -0.05f, "-0.05"},
        // Held as 0.666666686...
        NumberFormCase{"twoThirds", 2.0f / 3.0f, "0.6666667"},
        // 1.4012984643E-45 and 3.4028234664E+38.
        NumberFormCase{"smallestSingle", std::numeric_limits<float>::denorm_min(), "1.401298E-45"},
        NumberFormCase{"largestSingle", std::numeric_limits<float>::max(), "3.402823E+38"},
        NumberFormCase{"nan", std::nanf(""), "null"},
        NumberFormCase{"infinity", kSingleInfinity, "null"},
        NumberFormCase{"negativeInfinity", -kSingleInfinity, "null"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nopeustesti::testing
