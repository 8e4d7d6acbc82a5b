/*
 * Appends text and numbers to SVG markup held in the caller's string. Text is decoded one
 * character at a time, and each is copied, written as a reference or replaced; numbers are rounded
 * to whole hundredths and printed from integers, which keeps the locale's decimal sign out of
 * them.
 */
#include "compare/svg_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "text/cp437.h"

namespace nopeustesti {

namespace {

bool isWrittenAsIs(char32_t c) {
  if (c < 0x20) return c == U'\t' || c == U'\n';
  if (c >= 0x7F && c <= 0x9F) return false;
  if (c >= 0xFDD0 && c <= 0xFDEF) return false;
  // The last two code points of each plane are noncharacters: U+FFFE and U+1FFFF both give 0xFFFE
  // under this mask.
  return (c & 0xFFFE) != 0xFFFE;
}

}  // namespace

void appendXmlText(std::string& xml, std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    const std::optional<char32_t> c = decodeUtf8(text, i);
    if (!c || !isWrittenAsIs(*c)) {
      xml += "\uFFFD";
      continue;
    }
    switch (*c) {
      case U'&':
        xml += "&amp;";
        break;
      case U'<':
        xml += "&lt;";
        break;
      case U'>':
        xml += "&gt;";
        break;
      case U'"':
        xml += "&quot;";
        break;
      default:
        xml.append(text, start, i - start);
    }
  }
}

void appendSvgNumber(std::string& svg, double value) {
  // Hundredths, whole. Anything past a billion pixels is as far off the picture as that.
  constexpr double kFarthest = 1e9;
  const double hundredths =
      std::isfinite(value) ? std::round(std::clamp(value, -kFarthest, kFarthest) * 100) : 0;
  // The sign is taken after rounding, so -0.004 becomes 0 and not -0. For -12.5 this is -1250,
  // written as a minus, 12 and .5.
  long long whole = static_cast<long long>(hundredths);
  if (whole < 0) {
    svg += '-';
    whole = -whole;
  }
  char digits[24];
  const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, whole / 100);
  svg.append(digits, end.ptr);
  const int fraction = static_cast<int>(whole % 100);
  if (fraction == 0) return;
  svg += '.';
  svg += static_cast<char>('0' + fraction / 10);
  if (fraction % 10 != 0) svg += static_cast<char>('0' + fraction % 10);
}

}  // namespace nopeustesti
