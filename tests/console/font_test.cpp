#include <gtest/gtest.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>

#include "console/font.h"

namespace nopeustesti {
namespace {

constexpr GlyphRows kBlank{};

int pixelCount(const GlyphRows& glyph) {
  int count = 0;
  for (const std::uint8_t row : glyph) count += std::popcount(row);
  return count;
}

std::string byteName(int byte) {
  static constexpr char kHex[] = "0123456789abcdef";
  return std::string("0x") + kHex[byte >> 4] + kHex[byte & 0xF];
}

// Rows taken from the VGA console font itself, to catch a table filled from the wrong glyphs.
struct KnownGlyph {
  int byte;
  GlyphRows rows;
};

constexpr KnownGlyph kKnownGlyphs[] = {
    {'A',
     {0x00, 0x00, 0x10, 0x38, 0x6c, 0xc6, 0xc6, 0xfe, 0xc6, 0xc6, 0xc6, 0xc6, 0x00, 0x00, 0x00,
      0x00}},
    {'a',
     {0x00, 0x00, 0x00, 0x00, 0x00, 0x78, 0x0c, 0x7c, 0xcc, 0xcc, 0xcc, 0x76, 0x00, 0x00, 0x00,
      0x00}},
    {'O',
     {0x00, 0x00, 0x7c, 0xc6, 0xc6, 0xc6, 0xc6, 0xc6, 0xc6, 0xc6, 0xc6, 0x7c, 0x00, 0x00, 0x00,
      0x00}},
    {0xC4,  // box drawing horizontal
     {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00}},
    {0xB3,  // box drawing vertical
     {0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18,
      0x18}},
    {0xB0,  // light shade
     {0x11, 0x44, 0x11, 0x44, 0x11, 0x44, 0x11, 0x44, 0x11, 0x44, 0x11, 0x44, 0x11, 0x44, 0x11,
      0x44}},
    {0xB1,  // medium shade
     {0x55, 0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55,
      0xaa}},
    {0xDB,  // full block
     {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
      0xff}},
};

TEST(GlyphTable, GlyphsFromTheFontHaveTheirVgaShapes) {
  for (const KnownGlyph& known : kKnownGlyphs) {
    EXPECT_EQ(kCp437Glyphs[known.byte], known.rows) << byteName(known.byte);
  }
}

TEST(GlyphTable, NulSpaceAndNoBreakSpaceAreBlank) {
  EXPECT_EQ(kCp437Glyphs[0x00], kBlank);
  EXPECT_EQ(kCp437Glyphs[0x20], kBlank);
  EXPECT_EQ(kCp437Glyphs[0xFF], kBlank);
}

TEST(GlyphTable, EveryOtherByteHasAVisibleGlyph) {
  for (int byte = 1; byte < 0xFF; ++byte) {
    if (byte == 0x20) continue;
    EXPECT_NE(kCp437Glyphs[byte], kBlank) << byteName(byte);
  }
}

// Letters, digits and punctuation must all look different; two equal glyphs here mean two
// bytes were filled from the same font glyph.
TEST(GlyphTable, PrintableAsciiGlyphsAreAllDistinct) {
  for (int first = 0x21; first < 0x7F; ++first) {
    for (int second = first + 1; second < 0x7F; ++second) {
      EXPECT_NE(kCp437Glyphs[first], kCp437Glyphs[second])
          << byteName(first) << " and " << byteName(second);
    }
  }
}

// The half blocks must split the cell exactly so that bars built from them have no seams.
struct HalfBlock {
  int byte;
  std::uint8_t top_rows;     // rows 0..7
  std::uint8_t bottom_rows;  // rows 8..15
};

constexpr HalfBlock kHalfBlocks[] = {
    {0xDC, 0x00, 0xff},  // lower half
    {0xDD, 0xf0, 0xf0},  // left half
    {0xDE, 0x0f, 0x0f},  // right half
    {0xDF, 0xff, 0x00},  // upper half
};

TEST(GlyphTable, HalfBlocksCoverExactlyTheirHalf) {
  for (const HalfBlock& block : kHalfBlocks) {
    for (std::size_t row = 0; row < 16; ++row) {
      EXPECT_EQ(kCp437Glyphs[block.byte][row], row < 8 ? block.top_rows : block.bottom_rows)
          << byteName(block.byte) << " row " << row;
    }
  }
}

TEST(GlyphTable, OppositeHalfBlocksTileTheFullBlock) {
  for (std::size_t row = 0; row < 16; ++row) {
    EXPECT_EQ(kCp437Glyphs[0xDC][row] | kCp437Glyphs[0xDF][row], 0xff);
    EXPECT_EQ(kCp437Glyphs[0xDC][row] & kCp437Glyphs[0xDF][row], 0x00);
    EXPECT_EQ(kCp437Glyphs[0xDD][row] | kCp437Glyphs[0xDE][row], 0xff);
    EXPECT_EQ(kCp437Glyphs[0xDD][row] & kCp437Glyphs[0xDE][row], 0x00);
  }
}

TEST(GlyphTable, ShadesDarkenFromLightToFull) {
  // A quarter, half and three quarters of the cell, then all of it.
  EXPECT_EQ(pixelCount(kCp437Glyphs[0xB0]), 32);
  EXPECT_EQ(pixelCount(kCp437Glyphs[0xB1]), 64);
  EXPECT_EQ(pixelCount(kCp437Glyphs[0xB2]), 96);
  EXPECT_EQ(pixelCount(kCp437Glyphs[0xDB]), 128);
  // The dark shade is the VGA one: alternating rows of 0xDD and 0x77.
  for (std::size_t row = 0; row < 16; ++row) {
    EXPECT_EQ(kCp437Glyphs[0xB2][row], row % 2 == 0 ? 0xdd : 0x77) << "row " << row;
  }
}

TEST(GlyphTable, HouseIsAGableOverAnOpenBox) {
  const GlyphRows& house = kCp437Glyphs[0x7F];
  EXPECT_EQ(house[4], 0x10);   // the ridge: one pixel
  EXPECT_EQ(house[10], 0xfe);  // the floor: a full line
  for (std::size_t row = 7; row < 10; ++row) EXPECT_EQ(house[row], 0xc6) << "row " << row;
  for (std::size_t row : {0u, 1u, 2u, 3u, 11u, 12u, 13u, 14u, 15u}) {
    EXPECT_EQ(house[row], 0x00) << "row " << row;
  }
}

// The program's Finnish letters and their capitals: the plain letter with two dots above it.
struct Umlaut {
  int accented;
  int plain;
  std::size_t same_from_row;  // capitals are squeezed down to make room, so only their feet match
};

constexpr Umlaut kUmlauts[] = {{0x84, 'a', 5}, {0x94, 'o', 5}, {0x8E, 'A', 9}, {0x99, 'O', 9}};

TEST(GlyphTable, UmlautsAreTheirLetterWithTwoDots) {
  for (const Umlaut& letter : kUmlauts) {
    const GlyphRows& accented = kCp437Glyphs[letter.accented];
    const GlyphRows& plain = kCp437Glyphs[letter.plain];
    EXPECT_NE(accented, plain) << byteName(letter.accented);
    // The topmost inked row is the dots: two separate marks, above any ink of the plain letter.
    std::size_t top = 0;
    while (top < 16 && accented[top] == 0) ++top;
    ASSERT_LT(top, 16u) << byteName(letter.accented);
    const std::uint8_t dots = accented[top];
    EXPECT_EQ(std::popcount(static_cast<std::uint8_t>(dots & ~(dots >> 1))), 2)
        << byteName(letter.accented);
    EXPECT_EQ(plain[top], 0x00) << byteName(letter.plain);
    for (std::size_t row = letter.same_from_row; row < 16; ++row) {
      EXPECT_EQ(accented[row], plain[row]) << byteName(letter.accented) << " row " << row;
    }
  }
}

}  // namespace
}  // namespace nopeustesti
