#include "report/json_cursor.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>

// The numbers of the JSON reader: a plain decimal the quick way, any other by the library's
// conversion, with the edges of a double made the same whatever the library.
namespace nopeustesti {

namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Whether a number written as this text, out of a double's range, is beyond the largest double
// (rather than below the smallest): from the place of its first digit that is not 0 and its
// exponent, which no count of digits can push past what a long long holds.
bool beyondTheLargest(std::string_view number) {
  std::size_t i = number.front() == '-' ? 1 : 0;
  long long place = 0;  // of the first significant digit: 0 for units
  bool found = false;
  long long integer_digits = 0;
  for (; i < number.size() && isDigit(number[i]); ++i) {
    if (!found && number[i] != '0') found = true;
    if (found) ++integer_digits;
  }
  if (found) place = integer_digits - 1;
  if (i < number.size() && number[i] == '.') {
    for (++i; i < number.size() && isDigit(number[i]); ++i) {
      if (!found) {
        --place;
        if (number[i] != '0') found = true;
      }
    }
  }
  long long exponent = 0;
  if (i < number.size() && (number[i] == 'e' || number[i] == 'E')) {
    ++i;
    const bool negative = i < number.size() && number[i] == '-';
    if (i < number.size() && (number[i] == '-' || number[i] == '+')) ++i;
    for (; i < number.size(); ++i)
      exponent = std::min(exponent * 10 + (number[i] - '0'), 1LL << 40);
    if (negative) exponent = -exponent;
  }
  return place + exponent >= 0;
}

}  // namespace

// Powers of ten that a double holds exactly.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

JsonNumber JsonCursor::number() {
  const std::size_t start = at_;
  const std::size_t size = text_.size();
  // One pass over the number's text: checked as endOfNumber checks it, and its digits taken as
  // they come, so that the common number (a few digits and a point, as the exports write their
  // times) is converted without the library.
  std::size_t i = start;
  const bool negative = text_[i] == '-';
  if (negative) ++i;
  if (i >= size || !isDigit(text_[i])) fault(i);
  std::uint64_t mantissa = 0;
  int digits = 0;           // significant, counted up to 20
  int fraction_digits = 0;  // after the point
  if (text_[i] == '0') {
    ++i;
  } else {
    for (; i < size && isDigit(text_[i]); ++i) {
      if (digits < 19) mantissa = mantissa * 10 + static_cast<std::uint64_t>(text_[i] - '0');
      digits = std::min(digits + 1, 20);
    }
  }
  bool whole = true;
  if (i < size && text_[i] == '.') {
    whole = false;
    ++i;
    if (i >= size || !isDigit(text_[i])) fault(i);
    for (; i < size && isDigit(text_[i]); ++i) {
      ++fraction_digits;
      if (digits == 0 && text_[i] == '0') continue;  // leading zeros count for nothing
      if (digits < 19) mantissa = mantissa * 10 + static_cast<std::uint64_t>(text_[i] - '0');
      digits = std::min(digits + 1, 20);
    }
  }
  bool exponent = false;
  if (i < size && (text_[i] == 'e' || text_[i] == 'E')) {
    whole = false;
    exponent = true;
    i = endOfNumber(start);
  }
  at_ = i;
  JsonNumber number;
  if (whole && digits <= 18) {
    number.form = negative ? JsonNumber::Form::Signed : JsonNumber::Form::Unsigned;
    number.whole =
        negative ? -static_cast<std::int64_t>(mantissa) : static_cast<std::int64_t>(mantissa);
    number.unsigned_whole = negative ? 0 : mantissa;
    number.value = static_cast<double>(number.whole);
    return number;
  }
  // Both exact as doubles, so that their quotient is the nearest double to the number, as the
  // library's conversion would give it.
  if (!whole && !exponent && digits <= 15 && fraction_digits <= 22) {
    number.value = static_cast<double>(mantissa) / kExactPowersOfTen[fraction_digits];
    if (negative) number.value = -number.value;
    return number;
  }
  return converted(start, i);
}

bool JsonCursor::plainNumber(double& value, bool& whole) {
  const char* const start = text_.data() + at_;
  const char* const end = text_.data() + text_.size();
  const char* p = start;
  const bool negative = p < end && *p == '-';
  if (negative) ++p;
  const char* const integer_from = p;
  std::uint64_t mantissa = 0;
  for (unsigned digit = 0; p < end && (digit = static_cast<unsigned char>(*p) - '0') <= 9; ++p) {
    mantissa = mantissa * 10 + digit;
  }
  const auto integer_digits = static_cast<std::size_t>(p - integer_from);
  if (integer_digits == 0 || (integer_digits > 1 && *integer_from == '0')) return false;
  std::size_t fraction_digits = 0;
  whole = true;
  if (p < end && *p == '.') {
    whole = false;
    const char* const fraction_from = ++p;
    for (unsigned digit = 0; p < end && (digit = static_cast<unsigned char>(*p) - '0') <= 9; ++p) {
      mantissa = mantissa * 10 + digit;
    }
    fraction_digits = static_cast<std::size_t>(p - fraction_from);
    if (fraction_digits == 0) return false;
  }
  if (integer_digits + fraction_digits > 15 || (p < end && (*p == 'e' || *p == 'E'))) {
    return false;
  }
  value = static_cast<double>(mantissa) / kExactPowersOfTen[fraction_digits];
  if (negative) value = -value;
  at_ += static_cast<std::size_t>(p - start);
  return true;
}

// A number that the quick way above cannot take, by the library's conversion.
JsonNumber JsonCursor::converted(std::size_t start, std::size_t end) const {
  const char* first = text_.data() + start;
  const char* last = text_.data() + end;
  const std::string_view written(first, end - start);
  JsonNumber number;
  if (written.find_first_of(".eE") == std::string_view::npos) {
    if (written.front() == '-') {
      if (std::from_chars(first, last, number.whole).ec == std::errc{}) {
        number.form = JsonNumber::Form::Signed;
        number.value = static_cast<double>(number.whole);
        return number;
      }
    } else if (std::from_chars(first, last, number.unsigned_whole).ec == std::errc{}) {
      number.form = JsonNumber::Form::Unsigned;
      number.value = static_cast<double>(number.unsigned_whole);
      if (number.unsigned_whole <= static_cast<std::uint64_t>(INT64_MAX)) {
        number.whole = static_cast<std::int64_t>(number.unsigned_whole);
      }
      return number;
    }
  }
  number.form = JsonNumber::Form::Float;
  const std::from_chars_result read = std::from_chars(first, last, number.value);
  if (read.ec == std::errc::result_out_of_range) {
    if (beyondTheLargest(written)) throw JsonFault{JsonFault::Problem::NumberTooLarge, start};
    number.value = 0;
  } else if (read.ec != std::errc{} || read.ptr != last) {
    fault(start);  // not reached: the text was checked as a number
  }
  if (std::fabs(number.value) < DBL_MIN) number.value = written.front() == '-' ? -0.0 : 0.0;
  return number;
}

}  // namespace nopeustesti
