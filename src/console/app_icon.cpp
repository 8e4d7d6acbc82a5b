/*
 * Draws the icon from a character grid. iconColours enlarges the grid to the wanted size as
 * palette numbers, and iconRgba turns those numbers into bytes through the palette, so both forms
 * show the same picture.
 */
#include "console/app_icon.h"

#include <array>
#include <stdexcept>

#include "console/palette.h"

namespace nopeustesti {

namespace {

// One character a pixel: '.' black, 'g' light green, 'y' yellow, 'r' red.
constexpr std::array<const char*, kIconDesignPx> kDesign{{
    "gggggggggggggggg",
    "g..............g",
    "g..............g",
    "g.yyyyyyyyyy...g",
    "g.yyyyyyyyyy...g",
    "g..............g",
    "g.yyyyyyy......g",
    "g.yyyyyyy......g",
    "g..............g",
    "g.yyyyy........g",
    "g.yyyyy........g",
    "g..............g",
    "g.rrrrrrrrrrrr.g",
    "g.rrrrrrrrrrrr.g",
    "g..............g",
    "gggggggggggggggg",
}};

std::uint8_t colourOf(char c) {
  switch (c) {
    case 'g':
      return 10;
    case 'y':
      return 14;
    case 'r':
      return 4;
    default:
      return 0;
  }
}

}  // namespace

std::vector<std::uint8_t> iconColours(int size_px) {
  // Zero needs its own test, because 0 % 16 is 0 and would pass as a multiple.
  if (size_px <= 0 || size_px % kIconDesignPx != 0) {
    throw std::invalid_argument("the icon's size is a multiple of 16 pixels");
  }
  const int scale = size_px / kIconDesignPx;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size_px) * size_px);
  for (int y = 0; y < size_px; ++y) {
    for (int x = 0; x < size_px; ++x) {
      // Integer division repeats each design cell scale times both ways: at size 32, pixel x = 5,
      // y = 7 reads row 3, column 2, a 'y', and becomes 14.
      pixels[static_cast<std::size_t>(y) * size_px + x] = colourOf(kDesign[y / scale][x / scale]);
    }
  }
  return pixels;
}

std::vector<std::uint8_t> iconRgba(int size_px) {
  const std::vector<std::uint8_t> colours = iconColours(size_px);
  std::vector<std::uint8_t> rgba;
  rgba.reserve(colours.size() * 4);
  for (const std::uint8_t colour : colours) {
    const Rgb& c = kPalette[colour];
    rgba.insert(rgba.end(), {c.r, c.g, c.b, 0xFF});
  }
  return rgba;
}

}  // namespace nopeustesti
