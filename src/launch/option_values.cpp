#include "launch/option_values.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

#include "text/terminal_text.h"

namespace nopeustesti {

std::string quoted(std::string_view argument) {
  // Appended piece by piece: GCC 12 warns (-Wrestrict) of "'" + string when optimising.
  std::string text = "'";
  text += withControlBytesEscaped(argument);
  text += '\'';
  return text;
}

namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

bool allDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), isDigit);
}

}  // namespace

// A whole number from lowest to kMaxRuns in digits alone: strtol would also take blanks and a
// sign before it.
std::optional<int> runCount(const char* text, long lowest) {
  if (!isDigit(text[0])) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  if (errno != 0 || *end != '\0' || value < lowest || value > kMaxRuns) return std::nullopt;
  return static_cast<int>(value);
}

namespace {

// A number written as digits with an optional point and digits after it ("30", "0.5", ".5"):
// its two parts. allDigits also refuses blanks, signs, exponents and a second point.
struct PlainDecimal {
  std::string_view whole;
  std::string_view fraction;
};

std::optional<PlainDecimal> plainDecimal(std::string_view text) {
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
  if ((whole.empty() && fraction.empty()) || !allDigits(whole) || !allDigits(fraction)) {
    return std::nullopt;
  }
  return PlainDecimal{whole, fraction};
}

}  // namespace

// Seconds in digits with an optional decimal part ("30", "0.5"), from 0 to max_seconds, in whole
// milliseconds: a part of one counts as one, so that a wait above 0 never becomes none. Counted
// in integers, so that "0.7" is 700 ms and not 701.
std::optional<std::chrono::milliseconds> decimalSeconds(std::string_view text,
                                                        long long max_seconds) {
  const std::optional<PlainDecimal> decimal = plainDecimal(text);
  if (!decimal) return std::nullopt;
  const std::string_view whole = decimal->whole;
  const std::string_view fraction = decimal->fraction;
  long long ms = 0;
  for (const char c : whole) {
    ms = ms * 10 + (c - '0');
    if (ms > max_seconds) return std::nullopt;
  }
  ms *= 1000;
  long long digit_ms = 100;
  for (std::size_t i = 0; i < fraction.size(); ++i) {
    if (i < 3) {
      ms += (fraction[i] - '0') * digit_ms;
      digit_ms /= 10;
    } else if (fraction[i] != '0') {
      ++ms;
      break;
    }
  }
  if (ms > max_seconds * 1000) return std::nullopt;
  return std::chrono::milliseconds(ms);
}

std::optional<std::chrono::milliseconds> lockWait(std::string_view text) {
  const auto wait = decimalSeconds(text, kMaxLockWaitSeconds);
  if (!wait || wait->count() == 0) return std::nullopt;
  return wait;
}

std::optional<std::chrono::milliseconds> pauseLength(std::string_view text) {
  return decimalSeconds(text, kMaxPauseSeconds);
}

// A significance level: any number that strtod reads whole ("0.05", ".01", "1e-3", "5E-2"),
// above 0 and below 1. strtod would skip blanks before it, which are refused as in the other
// numbers.
std::optional<double> significanceLevel(const char* text) {
  if (*text == '\0' || std::isspace(static_cast<unsigned char>(*text))) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  if (*end != '\0' || !(value > 0 && value < 1)) return std::nullopt;
  return value;
}

// "5" and "5%" alike, as a percentage is written either way. Only digits and one point are taken,
// so that blanks, signs, exponents, "inf" and "nan" are refused as in the other numbers.
std::optional<double> slowdownPercent(std::string_view text) {
  if (!text.empty() && text.back() == '%') text.remove_suffix(1);
  if (!plainDecimal(text)) return std::nullopt;
  const std::string digits(text);
  errno = 0;
  const double value = std::strtod(digits.c_str(), nullptr);
  if (errno != 0 || !(value > 0) || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace nopeustesti
