#include <algorithm>

#include "compare/svg_font_widths.h"
#include "text/cp437.h"

namespace nopeustesti {

namespace {

// The blocks of characters that take two columns in a terminal and a whole em in a font:
// Hangul Jamo, CJK and its punctuation, Hiragana to Yi, Hangul syllables, compatibility
// ideographs, vertical and small forms, the fullwidth forms, and the ideographs of planes 2
// and 3.
bool isWide(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF && c != 0x303F) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

}  // namespace

double advanceInEms(const FontWidths& face, char32_t code_point) {
  const auto range = std::find_if(
      kDejaVuSansRanges.begin(), kDejaVuSansRanges.end(),
      [&](const FontWidthRange& r) { return code_point >= r.first && code_point <= r.last; });
  const double em = face.units_per_em;
  if (range != kDejaVuSansRanges.end()) {
    return face.advances[range->offset + (code_point - range->first)] / em;
  }
  return isWide(code_point) ? 1.0 : face.missing / em;
}

double DejaVuSansWidths::width(std::string_view utf8, double size_px, bool bold) const {
  const FontWidths& face = bold ? kDejaVuSansBold : kDejaVuSansRegular;
  double ems = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    ems += advanceInEms(face, decodeUtf8(utf8, i).value_or(U'\uFFFD'));
  }
  return ems * size_px;
}

}  // namespace nopeustesti
