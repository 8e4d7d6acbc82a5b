#include "text/exact_decimal.h"

namespace nopeustesti {

namespace {

using Wide = unsigned __int128;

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

}  // namespace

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
  int top_count = 0;
  for (std::uint32_t limb = limbs[used - 1]; limb != 0; limb /= 10) {
    top[top_count++] = static_cast<char>('0' + limb % 10);
  }
  while (top_count > 0) out.digits[count++] = top[--top_count];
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

}  // namespace nopeustesti
