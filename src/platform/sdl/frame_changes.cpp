/*
 * Compares two frames band by band and reports the changed pixels as cell-aligned rectangles.
 * Equal rows are dismissed with one memcmp; a differing row is searched from both ends, a cell at
 * a time, and its outermost changed cells widen the band's rectangle.
 */
#include "platform/sdl/frame_changes.h"

#include <cstdint>
#include <cstring>

namespace nopeustesti {

namespace {

constexpr int kWordBytes = 8;
static_assert(kScreenWidthPx % kWordBytes == 0 && kCellWidthPx == kWordBytes);

// Goes through memcpy because a row need not be aligned for a 64-bit read. Only equality is
// tested, so byte order does not matter.
std::uint64_t word(const std::uint8_t* bytes) {
  std::uint64_t value = 0;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

// The first and the last cell (eight pixels) of a row in which the two rows differ; the rows
// are known to differ.
void differingCells(const std::uint8_t* before, const std::uint8_t* after, int* first, int* last) {
  // Neither search has a bound of its own: with equal rows both would run off the row.
  int cell = 0;
  while (word(before + cell * kWordBytes) == word(after + cell * kWordBytes)) ++cell;
  *first = cell;
  cell = kScreenWidthPx / kWordBytes - 1;
  while (word(before + cell * kWordBytes) == word(after + cell * kWordBytes)) --cell;
  *last = cell;
}

}  // namespace

void findChangedAreas(const Framebuffer& before, const Framebuffer& after,
                      std::vector<PixelRect>* areas) {
  areas->clear();
  for (int band = 0; band < kScreenHeightPx; band += kCellHeightPx) {
    int first_row = -1;
    int last_row = -1;
    int first_cell = kTextColumns;
    int last_cell = -1;
    for (int y = band; y < band + kCellHeightPx; ++y) {
      if (std::memcmp(before.row(y), after.row(y), kScreenWidthPx) == 0) continue;
      int first = 0;
      int last = 0;
      differingCells(before.row(y), after.row(y), &first, &last);
      if (first_row < 0) first_row = y;
      last_row = y;
      if (first < first_cell) first_cell = first;
      if (last > last_cell) last_cell = last;
    }
    if (first_row < 0) continue;
    // Cells 2 to 4 give x = 16 and a width of 24.
    const PixelRect area{first_cell * kCellWidthPx, first_row,
                         (last_cell - first_cell + 1) * kCellWidthPx, last_row - first_row + 1};
    if (!areas->empty()) {
      PixelRect& above = areas->back();
      // Holds only if the area above reaches its band's last row and this one starts at its band's
      // first.
      if (above.y + above.height == area.y && above.x == area.x && above.width == area.width) {
        above.height += area.height;
        continue;
      }
    }
    areas->push_back(area);
  }
}

}  // namespace nopeustesti
