#pragma once

#include <array>
#include <cstdint>

namespace nopeustesti {

// One 8 x 16 glyph: a byte per pixel row, top row first, bit 7 the leftmost pixel.
using GlyphRows = std::array<std::uint8_t, 16>;

// The standard VGA glyphs of code page 437, generated at build time from the system's console
// font (see tools/glyph_table_generator.cpp).
extern const std::array<GlyphRows, 256> kCp437Glyphs;

}  // namespace nopeustesti
