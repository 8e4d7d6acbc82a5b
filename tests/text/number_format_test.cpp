#include "text/number_format.h"

#include "text/failure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace nopeustesti {
namespace {

// ---------------------------------------------------------------------------------------------
// A slow, literal reference. It expands a single into its exact decimal digits by doubling or
// halving a digit string, then applies the rules of each form one step at a time on strings,
// sharing nothing with the integer arithmetic of the code under test.

struct Expansion {
  std::string whole;     // digits before the point, no leading zeros ("" for a value below 1)
  std::string fraction;  // digits after the point, exact
};

std::string doubled(const std::string& digits) {
  std::string result(digits.size(), '0');
  int carry = 0;
  for (std::size_t i = digits.size(); i-- > 0;) {
    const int d = (digits[i] - '0') * 2 + carry;
    result[i] = static_cast<char>('0' + d % 10);
    carry = d / 10;
  }
  if (carry != 0) result.insert(result.begin(), '1');
  return result;
}

Expansion exactExpansion(float magnitude) {
  int binaryExponent = 0;
  const float fraction = std::frexp(magnitude, &binaryExponent);
  auto mantissa = static_cast<std::uint32_t>(std::ldexp(fraction, 24));
  int exponent = binaryExponent - 24;
  while (mantissa != 0 && mantissa % 2 == 0) {
    mantissa /= 2;
    ++exponent;
  }
  std::string whole = std::to_string(mantissa);
  for (; exponent > 0; --exponent) whole = doubled(whole);
  // Halve the digits (point after `pointAt`) in place; an odd last digit adds a trailing 5.
  std::string digits = whole;
  const std::size_t pointAt = whole.size();
  for (; exponent < 0; ++exponent) {
    int remainder = 0;
    for (char& c : digits) {
      const int d = remainder * 10 + (c - '0');
      c = static_cast<char>('0' + d / 2);
      remainder = d % 2;
    }
    if (remainder != 0) digits += '5';
  }
  Expansion x{digits.substr(0, pointAt), digits.substr(pointAt)};
  const std::size_t first = x.whole.find_first_not_of('0');
  x.whole = first == std::string::npos ? "" : x.whole.substr(first);
  return x;
}

// Adds one to the last digit of a digit string, carrying; a string of nines grows by a digit.
std::string incremented(std::string digits) {
  std::size_t i = digits.size();
  while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
  if (i == 0) return "1" + digits;
  ++digits[i - 1];
  return digits;
}

std::string referenceDefaultForm(float value) {
  const std::string sign = value < 0 ? "-" : " ";
  if (value == 0) return sign + "0 ";
  const Expansion x = exactExpansion(std::fabs(value));
  const std::string all = x.whole + x.fraction;
  const std::size_t first = all.find_first_not_of('0');
  // The value is 0.S × 10^point, S being the significant digits.
  int point = static_cast<int>(x.whole.size()) - static_cast<int>(first);
  std::string significant = all.substr(first) + std::string(8, '0');
  std::string seven = significant.substr(0, 7);
  if (significant[7] >= '5') {
    seven = incremented(seven);
    if (seven.size() == 8) {
      seven.pop_back();
      ++point;
    }
  }
  const std::string digits = seven.substr(0, seven.find_last_not_of('0') + 1);
  const int n = static_cast<int>(digits.size());
  const int e = point - n;
  const int p = point;
  std::string body;
  if (e >= -7 && p <= 7) {
    if (e >= 0) {
      body = digits + std::string(e, '0');
    } else if (p > 0) {
      body = digits.substr(0, p) + "." + digits.substr(p);
    } else {
      body = "." + std::string(-p, '0') + digits;
    }
  } else {
    body = digits.substr(0, 1);
    if (n > 1) body += "." + digits.substr(1);
    const int shown = e + n - 1;
    std::string exponentDigits = std::to_string(shown < 0 ? -shown : shown);
    if (exponentDigits.size() < 2) exponentDigits = "0" + exponentDigits;
    body += std::string("E") + (shown < 0 ? "-" : "+") + exponentDigits;
  }
  return sign + body + " ";
}

std::string referencePictureForm(const std::string& picture, float value) {
  const std::size_t hashes = picture.find_first_not_of('#');
  const int positions = static_cast<int>(hashes == std::string::npos ? picture.size() : hashes);
  std::string rest = picture.substr(positions);
  bool point = false;
  int decimals = 0;
  if (!rest.empty() && rest[0] == '.') {
    point = true;
    const std::size_t after = rest.find_first_not_of('#', 1);
    decimals = static_cast<int>((after == std::string::npos ? rest.size() : after) - 1);
    rest = rest.substr(1 + decimals);
  }

  const Expansion x = exactExpansion(std::fabs(value));
  const std::string fraction = x.fraction + std::string(decimals + 1, '0');
  std::string kept = x.whole + fraction.substr(0, decimals);
  if (fraction[decimals] >= '5') kept = incremented(kept);
  if (kept.empty()) kept = "0";
  kept = std::string(decimals + 1, '0') + kept;  // room for an integer part and all decimals
  std::string whole = kept.substr(0, kept.size() - decimals);
  const std::string decimalDigits = kept.substr(kept.size() - decimals);
  whole = whole.substr(std::min(whole.find_first_not_of('0'), whole.size()));

  const bool negative = value < 0;
  const int needed = static_cast<int>(whole.size()) + (negative ? 1 : 0);
  std::string text;
  if (needed <= positions) {
    std::string shown = (negative ? "-" : "") + (whole.empty() && needed < positions ? "0" : whole);
    text = std::string(positions - shown.size(), ' ') + shown;
  } else {
    text = "%" + std::string(negative ? "-" : "") + whole;
  }
  if (point) text += "." + decimalDigits;
  return text + rest;
}

std::string defaultText(float value) {
  return std::string(defaultNumberForm(value).view());
}
std::string pictureText(const std::string& picture, float value) {
  return std::string(pictureForm(picture, value).view());
}

// ---------------------------------------------------------------------------------------------
// Fixed cases, written out by hand.

struct DefaultCase {
  float value;
  const char* text;
};

class DefaultNumberFormCase : public ::testing::TestWithParam<DefaultCase> {};

TEST_P(DefaultNumberFormCase, WritesTheExpectedText) {
  EXPECT_EQ(defaultText(GetParam().value), GetParam().text) << "value " << GetParam().value;
}

INSTANTIATE_TEST_SUITE_P(
    Examples, DefaultNumberFormCase,
    ::testing::Values(DefaultCase{12.3f, " 12.3 "}, DefaultCase{0.05f, " .05 "},
                      DefaultCase{100.0f, " 100 "}, DefaultCase{-1.5f, "-1.5 "},
                      DefaultCase{0.0f, " 0 "}, DefaultCase{1234567.0f, " 1234567 "},
                      DefaultCase{12345678.0f, " 1.234568E+07 "},
                      DefaultCase{10000000.0f, " 1E+07 "}, DefaultCase{0.0000001f, " .0000001 "},
                      DefaultCase{0.01234567f, " 1.234567E-02 "},
                      DefaultCase{2.0f / 3.0f, " .6666667 "},
                      // 43210.109375 is the single nearest to 43210.11.
                      DefaultCase{43210.11f, " 43210.11 "}, DefaultCase{0.1234567f, " .1234567 "},
                      DefaultCase{0.5f, " .5 "}));

INSTANTIATE_TEST_SUITE_P(
    EdgeValues, DefaultNumberFormCase,
    ::testing::Values(
        // Negative zero is not below zero.
        DefaultCase{-0.0f, " 0 "},
        // Exact ties at the 8th digit go up, also where ties-to-even would go down.
        DefaultCase{12345665.0f, " 1.234567E+07 "}, DefaultCase{65536.125f, " 65536.13 "},
        DefaultCase{4194302.5f, " 4194303 "}, DefaultCase{3.0f / 1024.0f, " 2.929688E-03 "},
        // 1.0048454999923...: 8th digit 4, and the nines after it do not count.
        DefaultCase{1.0048455f, " 1.004845 "}, DefaultCase{16777214.0f, " 1.677721E+07 "},
        // 99999997952 carries through all seven digits; its upper neighbour only drops digits.
        DefaultCase{99999997952.0f, " 1E+11 "}, DefaultCase{100000006144.0f, " 1E+11 "},
        DefaultCase{9999999.0f, " 9999999 "}, DefaultCase{-9999999.0f, "-9999999 "},
        DefaultCase{0.00000001f, " 1E-08 "}, DefaultCase{0.99999994f, " .9999999 "},
        DefaultCase{1.5e-7f, " 1.5E-07 "}, DefaultCase{1.0f, " 1 "},
        DefaultCase{std::numeric_limits<float>::max(), " 3.402823E+38 "},
        DefaultCase{std::numeric_limits<float>::min(), " 1.175494E-38 "},
        DefaultCase{std::numeric_limits<float>::denorm_min(), " 1.401298E-45 "},
        DefaultCase{-std::numeric_limits<float>::denorm_min(), "-1.401298E-45 "}));

TEST(DefaultNumberForm, NonFiniteValuesGiveAShortHarmlessText) {
  EXPECT_EQ(defaultText(std::numeric_limits<float>::infinity()), " INF ");
  EXPECT_EQ(defaultText(-std::numeric_limits<float>::infinity()), "-INF ");
  EXPECT_EQ(defaultText(std::numeric_limits<float>::quiet_NaN()), " NaN ");
}

struct PictureCase {
  const char* picture;
  float value;
  const char* text;
};

class PictureFormCase : public ::testing::TestWithParam<PictureCase> {};

TEST_P(PictureFormCase, WritesTheExpectedText) {
  EXPECT_EQ(pictureText(GetParam().picture, GetParam().value), GetParam().text)
      << "picture " << GetParam().picture << " value " << GetParam().value;
}

INSTANTIATE_TEST_SUITE_P(
    Examples, PictureFormCase,
    ::testing::Values(PictureCase{"###", 25.25f, " 25"}, PictureCase{"###", 25.5f, " 26"},
                      PictureCase{"###", 0.4f, "  0"}, PictureCase{"###", 100.0f, "100"},
                      PictureCase{"###", -5.0f, " -5"}, PictureCase{"###", 1000.0f, "%1000"},
                      PictureCase{"##.##", 0.5f, " 0.50"}, PictureCase{"##.##", 5.25f, " 5.25"},
                      PictureCase{"##.##", 15.5f, "15.50"}, PictureCase{"##.##", 59.996f, "60.00"},
                      PictureCase{"##.##", 0.125f, " 0.13"}, PictureCase{"###:", 1.0f, "  1:"},
                      PictureCase{"###:", 12.0f, " 12:"}, PictureCase{"###", 0.5f, "  1"}));

INSTANTIATE_TEST_SUITE_P(
    EdgeValues, PictureFormCase,
    ::testing::Values(
        PictureCase{"###", -2.5f, " -3"}, PictureCase{"###", 999.5f, "%1000"},
        PictureCase{"###", 999.49f, "999"}, PictureCase{"###", -100.0f, "%-100"},
        PictureCase{"###", -99.0f, "-99"}, PictureCase{"###", 1234567.0f, "%1234567"},
        PictureCase{"###", 75.0025f, " 75"}, PictureCase{"###", 0.0f, "  0"},
        PictureCase{"###", -0.0f, "  0"},
        // A negative value keeps its sign even when it rounds to nothing before the point.
        PictureCase{"###", -0.4f, " -0"}, PictureCase{"##.##", -0.5f, "-0.50"},
        PictureCase{"#.##", -0.5f, "-.50"}, PictureCase{"#.##", 0.5f, "0.50"},
        PictureCase{"##.##", 99.995f, "%100.00"},  // the single is 99.99500027...
        PictureCase{"##.##", 99.994f, "99.99"}, PictureCase{"##.##", 0.004f, " 0.00"},
        PictureCase{"##.##", 0.005f, " 0.00"},  // the single is 0.00499999988...
        PictureCase{"##.##", 0.015625f, " 0.02"},
        PictureCase{"##.##", 1.005f, " 1.00"},  // the single is 1.00499999523...
        PictureCase{"##.##", 0.375f, " 0.38"}, PictureCase{"###:", 59.0f, " 59:"},
        PictureCase{"###:", 1000.0f, "%1000:"}, PictureCase{"#", 10.0f, "%10"},
        PictureCase{"##.", 5.5f, " 6."}, PictureCase{".##", 0.25f, ".25"},
        PictureCase{".##", 1.25f, "%1.25"}, PictureCase{"", 7.0f, "%7"}));

TEST(PictureForm, NonFiniteValuesGiveAShortHarmlessText) {
  EXPECT_EQ(pictureText("###", std::numeric_limits<float>::infinity()), "%INF");
  EXPECT_EQ(pictureText("###:", -std::numeric_limits<float>::infinity()), "%-INF:");
  EXPECT_EQ(pictureText("##.##", std::numeric_limits<float>::quiet_NaN()), "%NaN");
}

TEST(PictureForm, FarTooWideNumbersAreWrittenWholeAfterThePercentSign) {
  const float largest = std::numeric_limits<float>::max();
  EXPECT_EQ(pictureText("###", largest), referencePictureForm("###", largest));
  EXPECT_EQ(pictureText("##.##", -largest), referencePictureForm("##.##", -largest));
  EXPECT_EQ(pictureText("###", largest).substr(0, 5), "%3402");
}

TEST(PictureForm, AnOverlongPictureIsCutAtTheEndOfTheBuffer) {
  const std::string picture = "#." + std::string(90, '#') + ":";
  const NumberText text = pictureForm(picture, 0.1f);
  const std::string expected = referencePictureForm(picture, 0.1f);
  ASSERT_EQ(text.length, text.bytes.size());
  EXPECT_EQ(std::string(text.view()), expected.substr(0, text.bytes.size()));
  EXPECT_EQ(std::string(text.view()).substr(0, 30), "0.1000000014901161193847656250");

  // Decimals past the last digit of the exact expansion round nothing and are zeros.
  const std::string tiny = "." + std::string(160, '#');
  const float smallest = std::numeric_limits<float>::denorm_min();
  EXPECT_EQ(std::string(pictureForm(tiny, smallest).view()),
            referencePictureForm(tiny, smallest).substr(0, text.bytes.size()));
}

// ---------------------------------------------------------------------------------------------
// Text to number at the ends of the single's range. A decimal reads as the single it rounds to
// (nearest, ties to even) as long as that is finite; from the halfway point between the largest
// single and 2^128 on it is too large for a single and fails; below half the smallest subnormal
// it reads as 0.

struct ParseCase {
  const char* label;
  std::string text;
  std::optional<float> value;  // nothing: the read fails with Failure Overflow
};

std::optional<float> readAs(std::string item, std::optional<FailureKind>* failure) {
  try {
    return parseNumber(item);
  } catch (const Failure& caught) {
    *failure = caught.kind();
    return std::nullopt;
  }
}

TEST(ParseNumber, ReadsWhatRoundsToASingleAndFailsBeyondTheLargest) {
  constexpr float kLargest = std::numeric_limits<float>::max();
  constexpr float kSmallest = std::numeric_limits<float>::denorm_min();
  const std::string kManyZeros(1'100'000, '0');  // a mantissa of over a million digits
  const std::vector<ParseCase> cases = {
      {"the largest single as the program writes it", "3.402823E+38", 3.402823e38f},
      {"the largest single", "3.4028235E38", kLargest},
      {"just below the halfway point to 2^128", "3.40282356779733661637539395458142568447E38",
       kLargest},
      {"exactly halfway: ties to even, which is 2^128", "340282356779733661637539395458142568448",
       std::nullopt},
      {"the next eight digits up", "3.4028236E38", std::nullopt},
      {"above the largest", "3.5E38", std::nullopt},
      {"a power beyond", "1E39", std::nullopt},
      {"a D exponent beyond", "1D39", std::nullopt},
      {"an exponent beyond any count", "1e99999999999", std::nullopt},
      {"a long mantissa under a far lower exponent", "1" + kManyZeros + "E-99999999", 0.0f},
      {"a long fraction under a far higher exponent", "0." + kManyZeros + "1E+99999999",
       std::nullopt},
      {"the smallest subnormal", "1.4E-45", kSmallest},
      {"just above half the smallest", "7.00649232162408535461864791644958065641E-46", kSmallest},
      {"exactly half the smallest: ties to even, which is 0",
       "7.00649232162408535461864791644958065640130970938257885878534141944895541342930300743319094"
       "181060791015625E-46",
       0.0f},
      {"far below the smallest", "1E-50", 0.0f},
      {"an exponent far below any count", "1e-99999999999", 0.0f},
  };
  for (const ParseCase& c : cases) {
    for (const bool negative : {false, true}) {
      SCOPED_TRACE(std::string(c.label) + (negative ? ", negative" : ""));
      std::optional<FailureKind> failure;
      const std::optional<float> read = readAs((negative ? "-" : "") + c.text, &failure);
      if (!c.value) {
        EXPECT_EQ(read, std::nullopt);
        EXPECT_EQ(failure, FailureKind::Overflow);
      } else if (!read) {
        ADD_FAILURE() << "failed with " << failureName(*failure);
      } else {
        EXPECT_EQ(*read, negative ? -*c.value : *c.value);
        EXPECT_FALSE(*read == 0 && std::signbit(*read)) << "negative zero";
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Large samples against the reference.

std::vector<float> defaultFormSample() {
  std::vector<float> values;
  std::mt19937 random(20240611);

  // Random bit patterns over the whole range, both signs.
  for (int i = 0; i < 150000; ++i) {
    const float v = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
    if (std::isfinite(v)) values.push_back(v);
  }
  // Around every power of ten and around the point just below it where seven nines carry.
  for (int k = -45; k <= 38; ++k) {
    const long double power = std::pow(10.0L, k);
    for (const long double centre : {power, power * (1.0L - 5e-8L)}) {
      const auto start = static_cast<float>(centre);
      float up = start;
      float down = start;
      for (int step = 0; step < 40; ++step) {
        values.push_back(up);
        values.push_back(down);
        up = std::nextafter(up, std::numeric_limits<float>::infinity());
        down = std::nextafter(down, 0.0f);
      }
    }
  }
  // Exact ties at the 8th significant digit: integers from 10^7 ending in 5, and odd m / 2^j
  // with exactly 8 significant digits (m·5^j has 8 digits), each with its two neighbours.
  std::vector<float> ties;
  for (std::uint32_t n = 10'000'005; n < (1u << 24); n += 10 * 17) ties.push_back(float(n));
  for (int j = 1; j <= 11; ++j) {
    const double low = std::ceil(1e7 / std::pow(5.0, j));
    const double high = std::min(1e8 / std::pow(5.0, j), 16777216.0);
    std::uniform_int_distribution<std::uint32_t> pick(static_cast<std::uint32_t>(low),
                                                      static_cast<std::uint32_t>(high) - 1);
    for (int i = 0; i < 2000; ++i) {
      const std::uint32_t m = pick(random) | 1u;
      if (m >= low && m < high) ties.push_back(std::ldexp(static_cast<float>(m), -j));
    }
  }
  for (float tie : ties) {
    values.push_back(tie);
    values.push_back(std::nextafter(tie, 0.0f));
    values.push_back(std::nextafter(tie, std::numeric_limits<float>::infinity()));
  }
  // Every single around 10^7 and 10^8, where the plain form gives way to the exponent form.
  for (const float centre : {1e7f, 1e8f}) {
    float up = centre;
    float down = centre;
    for (int step = 0; step < 3000; ++step) {
      values.push_back(up);
      values.push_back(down);
      up = std::nextafter(up, std::numeric_limits<float>::infinity());
      down = std::nextafter(down, 0.0f);
    }
  }
  // Times as the program stores them: whole hundredths of a second.
  for (int hundredths = 0; hundredths <= 120000; ++hundredths) {
    values.push_back(static_cast<float>(hundredths / 100.0L));
  }
  return values;
}

TEST(DefaultNumberForm, AgreesWithTheExactReferenceOnALargeSample) {
  int mismatches = 0;
  const std::vector<float> sample = defaultFormSample();
  for (std::size_t i = 0; i < sample.size(); ++i) {
    const float value = i % 2 == 0 ? sample[i] : -sample[i];  // every group gets both signs
    const std::string expected = referenceDefaultForm(value);
    const std::string actual = defaultText(value);
    if (actual != expected && ++mismatches <= 20) {
      ADD_FAILURE() << "bits 0x" << std::hex << std::bit_cast<std::uint32_t>(value) << std::dec
                    << ": got \"" << actual << "\", expected \"" << expected << "\"";
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(PictureForm, AgreesWithTheExactReferenceOnALargeSample) {
  // Fourteen decimals take the digit-expansion path; k / 2^15 are exact ties there.
  const std::vector<std::string> pictures = {
      "###", "##.##", "###:", "#", "#.#", "####.###", ".##", "##.", "##:x", "##.##############"};
  std::vector<float> values;
  // Hundredths and exact eighths (ties at one, two and three decimals) up to a thousand.
  for (int k = -2000; k <= 100000; ++k) values.push_back(static_cast<float>(k / 100.0L));
  for (int k = -8000; k <= 8000; ++k) values.push_back(static_cast<float>(k) / 8.0f);
  for (int k = -3001; k <= 30000; k += 3) values.push_back(std::ldexp(static_cast<float>(k), -15));
  std::mt19937 random(7);
  std::uniform_real_distribution<float> progress(0.0f, 1000.0f);
  for (int i = 0; i < 20000; ++i) values.push_back(progress(random));
  for (int i = 0; i < 5000; ++i) {
    const float v = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
    if (std::isfinite(v)) values.push_back(v);
  }

  int mismatches = 0;
  for (const std::string& picture : pictures) {
    for (const float value : values) {
      const std::string expected = referencePictureForm(picture, value);
      const std::string actual = pictureText(picture, value);
      if (actual != expected && ++mismatches <= 20) {
        ADD_FAILURE() << "picture " << picture << " bits 0x" << std::hex
                      << std::bit_cast<std::uint32_t>(value) << std::dec << ": got \"" << actual
                      << "\", expected \"" << expected << "\"";
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace nopeustesti
