#pragma once

#include <cstdint>
#include <string>

#include "console/framebuffer.h"

namespace nopeustesti::testing {

inline constexpr int kBlank = -1;    // a cell with no ink
inline constexpr int kNotText = -2;  // ink of several colours, or no glyph matches

// What one 8 x 16 cell shows: the code page 437 byte whose glyph it holds and the ink colour.
struct Cell {
  std::uint8_t byte = ' ';
  int colour = kBlank;
};

Cell readCell(const Framebuffer& fb, int row, int column);

// The bytes shown from (row, column) on, a blank for a cell with no ink and '?' for a cell that
// is not a glyph.
std::string readText(const Framebuffer& fb, int row, int column, int length);
std::string readRow(const Framebuffer& fb, int row);

// The ink colour of the text at (row, column), if all its non-blank cells share one; else
// kNotText (kBlank when all are blank).
int textColour(const Framebuffer& fb, int row, int column, int length);

// The bytes of the row with trailing blanks removed.
std::string trimmedRow(const Framebuffer& fb, int row);

}  // namespace nopeustesti::testing
