/*
 * Turns framebuffer pixels back into code page 437 text by looking up each cell's exact shape in
 * the font. The text and colour readers all go through readCell, which takes colour 0 as
 * background and any one other colour as ink.
 */
#include "support/screen_reader.h"

#include <map>

#include "console/font.h"

namespace nopeustesti::testing {

namespace {

const std::map<GlyphRows, std::uint8_t>& glyphBytes() {
  static const std::map<GlyphRows, std::uint8_t> bytes = [] {
    std::map<GlyphRows, std::uint8_t> map;
    // Descending, so that a shape shared by several bytes reads as the lowest printable one.
    for (int byte = 255; byte >= 0; --byte)
      map[kCp437Glyphs[byte]] = static_cast<std::uint8_t>(byte);
    // Byte 0 has an all-clear glyph as well and the loop stores it last, so without this line an
    // empty cell would read as a zero byte.
    map[GlyphRows{}] = ' ';
    return map;
  }();
  return bytes;
}

}  // namespace

Cell readCell(const Framebuffer& fb, int row, int column) {
  // Rows and columns count from 1: row 5, column 22 starts at pixel (168, 64).
  const int x0 = (column - 1) * kCellWidthPx;
  const int y0 = (row - 1) * kCellHeightPx;
  int ink = kBlank;
  GlyphRows shape{};
  for (int y = 0; y < kCellHeightPx; ++y) {
    for (int x = 0; x < kCellWidthPx; ++x) {
      const int colour = fb.at(x0 + x, y0 + y);
      if (colour == 0) continue;
      if (ink != kBlank && ink != colour) return {'?', kNotText};
      ink = colour;
      // The leftmost pixel is the top bit, as in the font's rows: x = 0 sets 0x80, x = 7 sets
      // 0x01.
      shape[y] |= static_cast<std::uint8_t>(0x80 >> x);
    }
  }
  const auto found = glyphBytes().find(shape);
  if (found == glyphBytes().end()) return {'?', kNotText};
  return {found->second, ink};
}

std::string readText(const Framebuffer& fb, int row, int column, int length) {
  std::string text;
  for (int k = 0; k < length; ++k) text += static_cast<char>(readCell(fb, row, column + k).byte);
  return text;
}

std::string readRow(const Framebuffer& fb, int row) {
  return readText(fb, row, 1, kTextColumns);
}

std::string trimmedRow(const Framebuffer& fb, int row) {
  std::string text = readRow(fb, row);
  // On an all-blank row the search gives npos, and npos + 1 wraps to 0, so the whole text is
  // erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

int textColour(const Framebuffer& fb, int row, int column, int length) {
  int colour = kBlank;
  for (int k = 0; k < length; ++k) {
    const Cell cell = readCell(fb, row, column + k);
    if (cell.colour == kBlank) continue;
    if (cell.colour == kNotText || (colour != kBlank && colour != cell.colour)) return kNotText;
    colour = cell.colour;
  }
  return colour;
}

}  // namespace nopeustesti::testing
