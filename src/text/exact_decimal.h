#pragma once

#include <array>
#include <bit>
#include <cstdint>

namespace nopeustesti {

// The exact decimal value of a single, on which both number forms are decided. A finite single
// is mantissa × 2^exponent with mantissa < 2^24, so its exact value is either an integer below
// 2^128 or (mantissa × 5^k) × 10^-k. The common values fit one 128-bit integer; only very
// small magnitudes and unusual pictures need the full base-10^9 digit expansion.

// A finite, non-negative single as mantissa × 2^exponent.
struct Binary {
  std::uint32_t mantissa;  // odd, or 0 for zero
  int exponent;
};

inline Binary decompose(float magnitude) {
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

// The exact digits of a magnitude, most significant first, no leading zero; the value is
// digits × 10^exponent. 112 digits cover the smallest subnormal times its mantissa.
struct DigitString {
  std::array<char, 120> digits;
  int count;
  int exponent;
};

// Every digit of the magnitude's exact decimal value (nonzero mantissa).
void expandExactly(Binary binary, DigitString& out);

// The first eight significant digits of a nonzero magnitude, cut off (not rounded), as an
// eight-digit number with the exponent of its last digit.
struct LeadingDigits {
  std::uint32_t digits;
  int exponent;
};

// The leading digits of a nonzero magnitude.
LeadingDigits leadingEightDigits(Binary binary);

}  // namespace nopeustesti
