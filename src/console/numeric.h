#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "text/failure.h"

namespace nopeustesti {

// Intermediate results carry a 64-bit mantissa (x87 extended on x86-64); variables are floats.
using Extended = long double;

// The largest whole number not above the value, kept in extended precision.
//
// floorl switches the x87 rounding mode there and back (fnstcw, fldcw), and what that costs
// depends on where the instructions land in the code: up to twice as much from one build to the
// next, which would show in the phases' times. SSE3's fisttp truncates without touching the mode.
inline Extended integerPart(Extended value) {
#if defined(__x86_64__) || defined(__i386__)
  static const bool has_fisttp = __builtin_cpu_supports("sse3");
  if (has_fisttp && std::fabs(value) < 0x1p63L) {
    long long truncated;
    asm("fisttpll %0" : "=m"(truncated) : "t"(value) : "st");
    Extended whole = static_cast<Extended>(truncated);
    if (whole > value) whole -= 1;  // a negative value with a fraction
    return whole;
  }
#endif
  return std::floor(value);  // beyond 2^63 (already whole), not a number, or no SSE3
}

// The value rounded to the nearest integer, ties to even (the default rounding mode), as a
// 16-bit integer; throws overflow when it does not fit. lrint is a single instruction, which
// matters in the drawing phase; out of range (and NaN) it yields a value that fails the check.
inline std::int16_t wholeNumber(float value) {
  const long rounded = std::lrint(value);
  if (rounded < std::numeric_limits<std::int16_t>::min() ||
      rounded > std::numeric_limits<std::int16_t>::max()) {
    throw Failure(FailureKind::Overflow);
  }
  return static_cast<std::int16_t>(rounded);
}
inline std::int16_t wholeNumber(Extended value) {
  if (!(std::fabs(value) < 65536.0L)) throw Failure(FailureKind::Overflow);
  const long rounded = std::lrint(value);
  if (rounded < std::numeric_limits<std::int16_t>::min() ||
      rounded > std::numeric_limits<std::int16_t>::max()) {
    throw Failure(FailureKind::Overflow);
  }
  return static_cast<std::int16_t>(rounded);
}

// A quotient stored as a single: division by zero and a result too large for a single fail.
inline float divideToSingle(Extended dividend, Extended divisor) {
  if (divisor == 0) throw Failure(FailureKind::DivisionByZero);
  const float stored = static_cast<float>(dividend / divisor);
  if (std::isinf(stored)) throw Failure(FailureKind::Overflow);
  return stored;
}

}  // namespace nopeustesti
