#include "text/number_format.h"

#include "text/exact_decimal.h"
#include "text/failure.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <system_error>

namespace nopeustesti {
namespace {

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
  int integer_positions;
  bool has_point;
  int decimals;
  std::string_view literal;
};

Picture parsePicture(std::string_view picture) {
  Picture parsed{0, false, 0, {}};
  std::size_t at = 0;
  while (at < picture.size() && picture[at] == '#') ++at;
  parsed.integer_positions = static_cast<int>(at);
  if (at < picture.size() && picture[at] == '.') {
    parsed.has_point = true;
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
  const bool round_up = expansion.digits[kept] >= '5';
  for (int i = 0; i < kept; ++i) out.digits[out.count++] = expansion.digits[i];
  if (!round_up) return;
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

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// An exponent stops growing here, far beyond any single yet far above the count of digits any
// item can hold, so that the digits of the mantissa cannot outweigh it in telling an overflow
// from an underflow.
constexpr std::int64_t kExponentSaturation = 1'000'000'000'000'000;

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
    const std::uint32_t low_part = kept % 10'000;
    const char digits[7] = {
        static_cast<char>('0' + high / 100),          static_cast<char>('0' + high / 10 % 10),
        static_cast<char>('0' + high % 10),           static_cast<char>('0' + low_part / 1000),
        static_cast<char>('0' + low_part / 100 % 10), static_cast<char>('0' + low_part / 10 % 10),
        static_cast<char>('0' + low_part % 10)};
    int count = 7;
    while (digits[count - 1] == '0') --count;  // the first digit is never 0
    exponent += 7 - count;
    const int before_point = count + exponent;

    auto copy = [&at](const char* from, int n) {
      for (int i = 0; i < n; ++i) *at++ = from[i];
    };
    if (exponent >= -7 && before_point <= 7) {
      if (exponent >= 0) {
        copy(digits, count);
        for (int i = 0; i < exponent; ++i) *at++ = '0';
      } else if (before_point > 0) {
        copy(digits, before_point);
        *at++ = '.';
        copy(digits + before_point, count - before_point);
      } else {
        *at++ = '.';
        for (int i = 0; i < -before_point; ++i) *at++ = '0';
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
  const int whole_digits = scaled.count > decimals ? scaled.count - decimals : 0;
  const int needed = whole_digits + (negative ? 1 : 0);

  if (needed <= parsed.integer_positions) {
    const int free = parsed.integer_positions - needed;
    const bool leading_zero = whole_digits == 0 && free > 0;
    out.repeat(' ', free - (leading_zero ? 1 : 0));
    if (negative) out.put('-');
    if (leading_zero) out.put('0');
  } else {
    out.put('%');
    if (negative) out.put('-');
  }
  out.write(scaled.digits.data(), whole_digits);
  if (parsed.has_point) {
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

// The prefix is converted where it stands, rounded once and correctly to single precision.
float parseNumber(std::string& item) {
  const std::size_t size = item.size();
  std::size_t at = 0;
  bool negative = false;
  if (at < size && (item[at] == '+' || item[at] == '-')) {
    negative = item[at] == '-';
    ++at;
  }
  const std::size_t mantissa_begin = at;
  // The decimal exponent of the first significant digit, kept only to tell an overflow from an
  // underflow when the conversion reports either.
  std::int64_t magnitude = 0;
  bool any_digit = false;
  bool significant = false;
  while (at < size && isDigit(item[at])) {
    any_digit = true;
    if (item[at] != '0') significant = true;
    if (significant) ++magnitude;
    ++at;
  }
  if (at < size && item[at] == '.') {
    ++at;
    while (at < size && isDigit(item[at])) {
      any_digit = true;
      if (!significant) {
        --magnitude;
        if (item[at] != '0') significant = true;
      }
      ++at;
    }
  }
  if (!any_digit) return 0.0f;
  if (significant && magnitude > 0) --magnitude;
  std::size_t end = at;
  if (at < size && (item[at] == 'E' || item[at] == 'e' || item[at] == 'D' || item[at] == 'd')) {
    std::size_t exponent_at = at + 1;
    bool exponent_negative = false;
    if (exponent_at < size && (item[exponent_at] == '+' || item[exponent_at] == '-')) {
      exponent_negative = item[exponent_at] == '-';
      ++exponent_at;
    }
    std::int64_t exponent = 0;
    const std::size_t digits_begin = exponent_at;
    while (exponent_at < size && isDigit(item[exponent_at])) {
      if (exponent < kExponentSaturation) exponent = exponent * 10 + (item[exponent_at] - '0');
      ++exponent_at;
    }
    if (exponent_at > digits_begin) {
      item[at] = 'e';
      end = exponent_at;
      magnitude += exponent_negative ? -exponent : exponent;
    }
  }
  float value = 0.0f;
  const char* first = item.data() + mantissa_begin;
  const auto [last, error] = std::from_chars(first, item.data() + end, value);
  if (error == std::errc::result_out_of_range) {
    // Too large a number is no time at all but damage, and a value clamped to the largest
    // single would be saved again as if it were one; too small a number is as good as 0.
    if (magnitude >= 0) throw Failure(FailureKind::Overflow);
    return 0.0f;
  }
  if (error != std::errc{} || last != item.data() + end) {
    return 0.0f;  // cannot happen for the prefix checked above
  }
  if (value == 0.0f) return 0.0f;  // no negative zero
  return negative ? -value : value;
}

}  // namespace nopeustesti
