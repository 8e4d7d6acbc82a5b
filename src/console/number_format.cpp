#include "console/number_format.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace nopeustesti {
namespace {

// Both forms are decided on the exact decimal value of the single. A finite single is
// mantissa × 2^exponent with mantissa < 2^24, so its exact value is either an integer below
// 2^128 or (mantissa × 5^k) × 10^-k. The common values fit one 128-bit integer; only very
// small magnitudes and unusual pictures need the base-10^9 digit expansion further down.

using Wide = unsigned __int128;

struct Binary {
  std::uint32_t mantissa;  // odd, or 0 for zero
  int exponent;
};

Binary decompose(float magnitude) {
  const auto bits = std::bit_cast<std::uint32_t>(magnitude);
  const std::uint32_t field = (bits >> 23) & 0xFFu;
  std::uint32_t mantissa = bits & 0x7FFFFFu;
  int exponent = -149;
  if (field != 0) {
    mantissa |= 0x800000u;
    exponent = static_cast<int>(field) - 150;
  }
  if (mantissa == 0) return {0, 0};
  const int zeros = std::countr_zero(mantissa);
  return {mantissa >> zeros, exponent + zeros};
}

constexpr int kMaxWidePower5 = 55;  // 5^55 < 2^128 < 5^56

constexpr std::array<Wide, kMaxWidePower5 + 1> kPow5 = [] {
  std::array<Wide, kMaxWidePower5 + 1> table{};
  Wide power = 1;
  for (auto& entry : table) {
    entry = power;
    power *= 5;
  }
  return table;
}();

// The largest mantissa whose product with 5^k still fits the 128-bit integer (2^24 where any
// mantissa does).
constexpr std::array<std::uint32_t, kMaxWidePower5 + 1> kMaxMantissa = [] {
  std::array<std::uint32_t, kMaxWidePower5 + 1> table{};
  for (int k = 0; k <= kMaxWidePower5; ++k) {
    const Wide limit = ~Wide{0} / kPow5[k];
    table[k] = limit >= Wide{1} << 24 ? std::uint32_t{1} << 24 : static_cast<std::uint32_t>(limit);
  }
  return table;
}();

constexpr std::array<Wide, 39> kPow10 = [] {
  std::array<Wide, 39> table{};
  Wide power = 1;
  for (auto& entry : table) {
    entry = power;
    power *= 10;
  }
  return table;
}();

constexpr std::array<std::uint64_t, 20> kPow10Narrow = [] {
  std::array<std::uint64_t, 20> table{};
  std::uint64_t power = 1;
  for (auto& entry : table) {
    entry = power;
    power *= 10;
  }
  return table;
}();

int bitLength(Wide x) {
  const auto high = static_cast<std::uint64_t>(x >> 64);
  if (high != 0) return 128 - std::countl_zero(high);
  return 64 - std::countl_zero(static_cast<std::uint64_t>(x));
}

// Decimal digits of a nonzero x: 1233 / 4096 is just below log10(2), which makes the estimate
// exact after one comparison.
int digitCount(Wide x) {
  const int estimate = (bitLength(x) * 1233) >> 12;
  return estimate + (x >= kPow10[estimate] ? 1 : 0);
}

// The exact digits of a magnitude, most significant first, no leading zero; the value is
// digits × 10^exponent. 112 digits cover the smallest subnormal times its mantissa.
struct DigitString {
  std::array<char, 120> digits;
  int count;
  int exponent;
};

void expandExactly(Binary binary, DigitString& out) {
  constexpr std::uint32_t kBase = 1'000'000'000;
  std::array<std::uint32_t, 14> limbs{};  // little-endian, base 10^9
  int used = 1;
  limbs[0] = binary.mantissa;  // below 2^24, so below the base
  auto multiply = [&](std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (int i = 0; i < used; ++i) {
      const std::uint64_t product = std::uint64_t{limbs[i]} * factor + carry;
      limbs[i] = static_cast<std::uint32_t>(product % kBase);
      carry = product / kBase;
    }
    while (carry != 0) {
      limbs[used++] = static_cast<std::uint32_t>(carry % kBase);
      carry /= kBase;
    }
  };
  if (binary.exponent >= 0) {
    for (int left = binary.exponent; left > 0; left -= 29) {
      multiply(std::uint32_t{1} << (left < 29 ? left : 29));
    }
    out.exponent = 0;
  } else {
    constexpr std::array<std::uint32_t, 14> kPow5Narrow = {
        1,     5,      25,      125,     625,      3125,      15625,
        78125, 390625, 1953125, 9765625, 48828125, 244140625, 1220703125};
    for (int left = -binary.exponent; left > 0; left -= 13)
      multiply(kPow5Narrow[left < 13 ? left : 13]);
    out.exponent = binary.exponent;
  }
  int count = 0;
  char top[10];
  int topCount = 0;
  for (std::uint32_t limb = limbs[used - 1]; limb != 0; limb /= 10) {
    top[topCount++] = static_cast<char>('0' + limb % 10);
  }
  while (topCount > 0) out.digits[count++] = top[--topCount];
  for (int i = used - 2; i >= 0; --i) {
    std::uint32_t limb = limbs[i];
    for (int j = 8; j >= 0; --j) {
      out.digits[count + j] = static_cast<char>('0' + limb % 10);
      limb /= 10;
    }
    count += 9;
  }
  out.count = count;
}

// The first eight significant digits of a nonzero magnitude, cut off (not rounded), as an
// eight-digit number with the exponent of its last digit.
struct LeadingDigits {
  std::uint32_t digits;
  int exponent;
};

// Integers of nine digits or more and magnitudes below about 10^-37: the exact value as one
// integer, or as its full digit expansion, cut down by division.
LeadingDigits leadingEightDigitsByDivision(Binary binary) {
  Wide exact;
  int exponent;
  if (binary.exponent >= 0) {
    exact = Wide{binary.mantissa} << binary.exponent;
    exponent = 0;
  } else if (-binary.exponent <= kMaxWidePower5 &&
             binary.mantissa <= kMaxMantissa[-binary.exponent]) {
    exact = Wide{binary.mantissa} * kPow5[-binary.exponent];
    exponent = binary.exponent;
  } else {
    DigitString expansion;
    expandExactly(binary, expansion);
    std::uint32_t digits = 0;
    for (int i = 0; i < 8; ++i) {
      digits = digits * 10 + (i < expansion.count ? expansion.digits[i] - '0' : 0);
    }
    return {digits, expansion.exponent + expansion.count - 8};
  }
  const int count = digitCount(exact);
  if (count <= 8) {
    return {static_cast<std::uint32_t>(static_cast<std::uint64_t>(exact) * kPow10Narrow[8 - count]),
            exponent - (8 - count)};
  }
  const int dropped = count - 8;
  std::uint64_t digits;
  if ((exact >> 64) == 0) {
    digits = static_cast<std::uint64_t>(exact) / kPow10Narrow[dropped];
  } else {
    digits = static_cast<std::uint64_t>(exact / kPow10[dropped]);
  }
  return {static_cast<std::uint32_t>(digits), exponent + dropped};
}

// floor(magnitude × 10^scale) for scale >= 0: the product is mantissa × 5^scale × 2^(exponent +
// scale), so it needs one multiplication and a shift, no division. False when it does not fit.
bool scaledFloor(Binary binary, int scale, std::uint64_t& result) {
  if (scale < 0 || scale > kMaxWidePower5 || binary.mantissa > kMaxMantissa[scale]) return false;
  const Wide product = Wide{binary.mantissa} * kPow5[scale];
  const int shift = binary.exponent + scale;
  Wide scaled;
  if (shift >= 0) {
    if (shift >= 64 || (product >> (64 - shift)) != 0) return false;
    scaled = product << shift;
  } else {
    scaled = -shift >= 128 ? 0 : product >> -shift;
    if ((scaled >> 64) != 0) return false;
  }
  result = static_cast<std::uint64_t>(scaled);
  return true;
}

LeadingDigits leadingEightDigits(Binary binary) {
  // The magnitude lies in [2^low, 2^(low + 1)); with 1233 / 4096 ≈ log10(2) the scale below
  // gives eight or nine digits, and a ninth is cut off by one division. The loop only corrects
  // the rare estimate that is one too high.
  const int low = 31 - std::countl_zero(binary.mantissa) + binary.exponent;
  int scale = 8 - ((low * 1233) >> 12);
  std::uint64_t digits;
  while (scaledFloor(binary, scale, digits)) {
    if (digits >= 1'000'000'000) {
      --scale;
    } else if (digits < 10'000'000) {
      ++scale;
    } else {
      if (digits >= 100'000'000) {
        digits /= 10;  // floor(floor(x) / 10) is floor(x / 10)
        --scale;
      }
      return {static_cast<std::uint32_t>(digits), -scale};
    }
  }
  return leadingEightDigitsByDivision(binary);
}

// Appends to a NumberText and silently drops what does not fit, so that no picture can
// overrun the buffer.
class Writer {
 public:
  explicit Writer(NumberText& text) : text_(text) {}

  void put(char c) {
    if (text_.length < text_.bytes.size()) text_.bytes[text_.length++] = c;
  }
  void repeat(char c, int count) {
    for (int i = 0; i < count; ++i) put(c);
  }
  void write(const char* chars, int count) {
    for (int i = 0; i < count; ++i) put(chars[i]);
  }
  void write(std::string_view chars) {
    for (char c : chars) put(c);
  }

 private:
  NumberText& text_;
};

// Writes the digits of value, most significant first, into out; returns their number.
int toDigits(std::uint64_t value, char* out) {
  char reversed[20];
  int count = 0;
  do {
    reversed[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (int i = 0; i < count; ++i) out[i] = reversed[count - 1 - i];
  return count;
}

// Never produced by the program's own values; written only so that such a value stays harmless.
void writeNonFinite(Writer& out, float value) {
  out.write(std::isnan(value) ? "NaN" : "INF");
}

struct Picture {
  int integerPositions;
  bool hasPoint;
  int decimals;
  std::string_view literal;
};

Picture parsePicture(std::string_view picture) {
  Picture parsed{0, false, 0, {}};
  std::size_t at = 0;
  while (at < picture.size() && picture[at] == '#') ++at;
  parsed.integerPositions = static_cast<int>(at);
  if (at < picture.size() && picture[at] == '.') {
    parsed.hasPoint = true;
    const std::size_t start = ++at;
    while (at < picture.size() && picture[at] == '#') ++at;
    parsed.decimals = static_cast<int>(at - start);
  }
  parsed.literal = picture.substr(at);
  return parsed;
}

// The exact expansion of a single has at most 149 decimals, so rounding to more places
// never changes a digit; beyond that only zeros follow.
constexpr int kMaxRoundedDecimals = 150;

// Holds the magnitude rounded to some number of decimals, as the decimal digits of the
// rounded value times 10^decimals (no leading zeros; zero has no digits).
struct Scaled {
  std::array<char, 200> digits;
  int count;
};

// |v| × 10^d is exact in double for d <= 12 (5^12 needs 28 bits beside the 24 of the
// single), so the whole part and the half test of its fraction decide the rounding exactly.
constexpr int kMaxFastDecimals = 12;
constexpr std::array<double, kMaxFastDecimals + 1> kPow10Double = {
    1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12};

void roundScaled(float magnitude, int decimals, Scaled& out) {
  if (decimals <= kMaxFastDecimals) {
    const double scaled = static_cast<double>(magnitude) * kPow10Double[decimals];
    if (scaled < 9.2e18) {
      const auto whole = static_cast<std::uint64_t>(scaled);
      const std::uint64_t rounded = whole + (scaled - static_cast<double>(whole) >= 0.5 ? 1 : 0);
      out.count = rounded == 0 ? 0 : toDigits(rounded, out.digits.data());
      return;
    }
  }
  const Binary binary = decompose(magnitude);
  out.count = 0;
  if (binary.mantissa == 0) return;
  DigitString expansion;
  expandExactly(binary, expansion);
  // The value times 10^decimals is expansion.digits × 10^shift.
  const int shift = expansion.exponent + decimals;
  if (shift >= 0) {
    for (int i = 0; i < expansion.count; ++i) out.digits[out.count++] = expansion.digits[i];
    for (int i = 0; i < shift; ++i) out.digits[out.count++] = '0';
    return;
  }
  const int kept = expansion.count + shift;  // digits left of the rounding point
  if (kept < 0) return;                      // the first dropped digit is a leading zero
  const bool roundUp = expansion.digits[kept] >= '5';
  for (int i = 0; i < kept; ++i) out.digits[out.count++] = expansion.digits[i];
  if (!roundUp) return;
  int at = out.count - 1;
  while (at >= 0 && out.digits[at] == '9') out.digits[at--] = '0';
  if (at >= 0) {
    ++out.digits[at];
  } else {
    for (int i = out.count; i > 0; --i) out.digits[i] = out.digits[i - 1];
    out.digits[0] = '1';
    ++out.count;
  }
}

}  // namespace

NumberText defaultNumberForm(float value) {
  NumberText text;
  if (!std::isfinite(value)) {
    Writer out(text);
    out.put(value < 0 ? '-' : ' ');
    writeNonFinite(out, value);
    out.put(' ');
    return text;
  }
  // Unchecked writes: the longest text is 14 bytes (sign, seven digits, point, "E-45", blank).
  char* const begin = text.bytes.data();
  char* at = begin;
  *at++ = value < 0 ? '-' : ' ';  // negative zero is not below zero: it reads " 0 "
  const Binary binary = decompose(std::fabs(value));
  if (binary.mantissa == 0) {
    *at++ = '0';
  } else {
    const LeadingDigits leading = leadingEightDigits(binary);
    std::uint32_t kept = leading.digits / 10 + (leading.digits % 10 >= 5 ? 1 : 0);
    int exponent = leading.exponent + 1;
    if (kept == 10'000'000) {
      kept = 1'000'000;
      ++exponent;
    }
    // Two halves give two short chains of divisions by constants instead of one long one.
    const std::uint32_t high = kept / 10'000;
    const std::uint32_t lowPart = kept % 10'000;
    const char digits[7] = {
        static_cast<char>('0' + high / 100),         static_cast<char>('0' + high / 10 % 10),
        static_cast<char>('0' + high % 10),          static_cast<char>('0' + lowPart / 1000),
        static_cast<char>('0' + lowPart / 100 % 10), static_cast<char>('0' + lowPart / 10 % 10),
        static_cast<char>('0' + lowPart % 10)};
    int count = 7;
    while (digits[count - 1] == '0') --count;  // the first digit is never 0
    exponent += 7 - count;
    const int beforePoint = count + exponent;

    auto copy = [&at](const char* from, int n) {
      for (int i = 0; i < n; ++i) *at++ = from[i];
    };
    if (exponent >= -7 && beforePoint <= 7) {
      if (exponent >= 0) {
        copy(digits, count);
        for (int i = 0; i < exponent; ++i) *at++ = '0';
      } else if (beforePoint > 0) {
        copy(digits, beforePoint);
        *at++ = '.';
        copy(digits + beforePoint, count - beforePoint);
      } else {
        *at++ = '.';
        for (int i = 0; i < -beforePoint; ++i) *at++ = '0';
        copy(digits, count);
      }
    } else {
      *at++ = digits[0];
      if (count > 1) {
        *at++ = '.';
        copy(digits + 1, count - 1);
      }
      *at++ = 'E';
      const int shown = exponent + count - 1;  // between -45 and +38
      *at++ = shown < 0 ? '-' : '+';
      const int magnitude = shown < 0 ? -shown : shown;
      *at++ = static_cast<char>('0' + magnitude / 10);
      *at++ = static_cast<char>('0' + magnitude % 10);
    }
  }
  *at++ = ' ';
  text.length = static_cast<std::uint8_t>(at - begin);
  return text;
}

NumberText pictureForm(std::string_view picture, float value) {
  NumberText text;
  Writer out(text);
  const Picture parsed = parsePicture(picture);
  const bool negative = value < 0;
  if (!std::isfinite(value)) {
    out.put('%');
    if (negative) out.put('-');
    writeNonFinite(out, value);
    out.write(parsed.literal);
    return text;
  }

  const int decimals =
      parsed.decimals < kMaxRoundedDecimals ? parsed.decimals : kMaxRoundedDecimals;
  Scaled scaled;
  roundScaled(std::fabs(value), decimals, scaled);
  const int wholeDigits = scaled.count > decimals ? scaled.count - decimals : 0;
  const int needed = wholeDigits + (negative ? 1 : 0);

  if (needed <= parsed.integerPositions) {
    const int free = parsed.integerPositions - needed;
    const bool leadingZero = wholeDigits == 0 && free > 0;
    out.repeat(' ', free - (leadingZero ? 1 : 0));
    if (negative) out.put('-');
    if (leadingZero) out.put('0');
  } else {
    out.put('%');
    if (negative) out.put('-');
  }
  out.write(scaled.digits.data(), wholeDigits);
  if (parsed.hasPoint) {
    out.put('.');
    // The rounded value may have fewer digits than decimals: zeros stand in front of them.
    for (int i = 0; i < decimals; ++i) {
      const int at = scaled.count - decimals + i;
      out.put(at >= 0 ? scaled.digits[at] : '0');
    }
    out.repeat('0', parsed.decimals - decimals);
  }
  out.write(parsed.literal);
  return text;
}

}  // namespace nopeustesti
