#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "compare/chart_painter.h"

namespace nopeustesti {

// The advance widths of DejaVu Sans, the chart's typeface, for the characters a chart mostly
// holds, as the font itself gives them (svg_font_widths.cpp, made by tools/svg_font_widths.py):
// the measure of the SVG's texts, with or without cairo. Cairo lays the PNG out with the same
// advances (no kerning, no hinting of the metrics), so the two agree on every character here.

// Code points first to last, whose widths begin at offset in a face's advances.
struct FontWidthRange {
  char32_t first;
  char32_t last;
  std::uint16_t offset;
};

struct FontWidths {
  std::uint16_t units_per_em;
  std::uint16_t missing;  // the glyph drawn for a character the face lacks
  std::span<const std::uint16_t> advances;
};

extern const std::span<const FontWidthRange> kDejaVuSansRanges;
extern const FontWidths kDejaVuSansRegular;
extern const FontWidths kDejaVuSansBold;

// A code point's advance in the face, in ems. Beyond the table: an em for the wide characters
// of East Asian scripts (as the viewer's fallback font draws them), the missing glyph's width
// for any other.
double advanceInEms(const FontWidths& face, char32_t code_point);

// DejaVu Sans measured from the table; malformed UTF-8 as U+FFFD, as the SVG shows it.
class DejaVuSansWidths final : public TextMetrics {
 public:
  double width(std::string_view utf8, double size_px, bool bold) const override;
};

}  // namespace nopeustesti
