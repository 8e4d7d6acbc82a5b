/*
 * Turns frames of colour numbers into 32-bit window pixels, enlarged by a whole factor. The
 * placement fixes that factor and centres the display; the scaled expansion then clips an area to
 * the window, looks up each display row once and copies the result for the other window rows it
 * covers.
 */
#include "platform/sdl/scaled_expansion.h"

#include <algorithm>
#include <cstring>

namespace nopeustesti {

namespace {

// One row of colour numbers into a window row, each pixel scale times over. The common scales
// get loops of their own, whose inner copies the compiler unrolls.
template <int Scale>
void expandRowAt(const std::uint8_t* source, std::uint32_t* target, int count,
                 const std::uint32_t* table) {
  for (int i = 0; i < count; ++i) {
    const std::uint32_t pixel = table[source[i]];
    for (int k = 0; k < Scale; ++k) target[k] = pixel;
    target += Scale;
  }
}

void expandRow(const std::uint8_t* source, std::uint32_t* target, int count,
               const std::uint32_t* table, int scale) {
  switch (scale) {
    case 1:
      expandPalette(source, target, static_cast<std::size_t>(count), table);
      return;
    case 2:
      expandRowAt<2>(source, target, count, table);
      return;
    case 3:
      expandRowAt<3>(source, target, count, table);
      return;
    case 4:
      expandRowAt<4>(source, target, count, table);
      return;
    default:
      // fill_n returns the position after the last pixel it wrote, which is where the next block
      // starts.
      for (int i = 0; i < count; ++i) target = std::fill_n(target, scale, table[source[i]]);
      return;
  }
}

// The display pixels [first, end) along one axis whose blocks lie wholly inside a window of
// size_px, the display's pixel 0 at offset.
void visibleRange(int offset, int scale, int size_px, int* first, int* end) {
  *first = offset >= 0 ? 0 : (-offset + scale - 1) / scale;
  *end = (size_px - offset) / scale;
}

}  // namespace

DisplayPlacement placeDisplay(int window_width_px, int window_height_px) {
  DisplayPlacement placement;
  // The smaller ratio wins, so that the display fits both ways. In a window smaller than the
  // display it is 0 and is raised to 1, which makes an offset below negative.
  placement.scale =
      std::max(1, std::min(window_width_px / kScreenWidthPx, window_height_px / kScreenHeightPx));
  placement.left = (window_width_px - kScreenWidthPx * placement.scale) / 2;
  placement.top = (window_height_px - kScreenHeightPx * placement.scale) / 2;
  return placement;
}

bool leavesBorder(const DisplayPlacement& placement, int window_width_px, int window_height_px) {
  return window_width_px != kScreenWidthPx * placement.scale ||
         window_height_px != kScreenHeightPx * placement.scale;
}

void expandPalette(const std::uint8_t* source, std::uint32_t* target, std::size_t count,
                   const std::uint32_t* table) {
  std::size_t i = 0;
  // Eight pixels a pass, the rest one by one: 20 pixels take two passes and leave four.
  for (; i + 8 <= count; i += 8) {
    target[i] = table[source[i]];
    target[i + 1] = table[source[i + 1]];
    target[i + 2] = table[source[i + 2]];
    target[i + 3] = table[source[i + 3]];
    target[i + 4] = table[source[i + 4]];
    target[i + 5] = table[source[i + 5]];
    target[i + 6] = table[source[i + 6]];
    target[i + 7] = table[source[i + 7]];
  }
  for (; i < count; ++i) target[i] = table[source[i]];
}

PixelRect expandScaled(const Framebuffer& frame, const PixelRect& area, const std::uint32_t* table,
                       const PixelTarget& target, const DisplayPlacement& placement) {
  const int scale = placement.scale;
  int x_first = 0;
  int x_end = 0;
  int y_first = 0;
  int y_end = 0;
  // A window 20 pixels narrower than the display has offset -10 at scale 1, so columns 10 up to,
  // but not including, kScreenWidthPx - 10 are visible.
  visibleRange(placement.left, scale, target.width_px, &x_first, &x_end);
  visibleRange(placement.top, scale, target.height_px, &y_first, &y_end);
  // In a window with a border the visible range can end beyond the display, so it is cut to the
  // frame as well as to the area before it indexes any pixels.
  x_first = std::max({x_first, area.x, 0});
  x_end = std::min({x_end, area.x + area.width, kScreenWidthPx});
  y_first = std::max({y_first, area.y, 0});
  y_end = std::min({y_end, area.y + area.height, kScreenHeightPx});
  if (x_first >= x_end || y_first >= y_end) return {};

  // In window pixels: with left 10 and scale 3, display columns 8 to 15 give x = 34 and a width of
  // 24.
  const PixelRect written{placement.left + x_first * scale, placement.top + y_first * scale,
                          (x_end - x_first) * scale, (y_end - y_first) * scale};
  const std::size_t row_bytes = static_cast<std::size_t>(written.width) * sizeof(std::uint32_t);
  // The pitch counts bytes and may exceed the visible width, so rows are stepped through a char
  // pointer.
  auto* window_row = static_cast<char*>(target.pixels) +
                     static_cast<std::ptrdiff_t>(written.y) * target.pitch_bytes +
                     static_cast<std::ptrdiff_t>(written.x) * sizeof(std::uint32_t);
  for (int y = y_first; y < y_end; ++y) {
    expandRow(frame.row(y) + x_first, reinterpret_cast<std::uint32_t*>(window_row), x_end - x_first,
              table, scale);
    const char* expanded = window_row;
    // The first window row of the block is already expanded; the other scale - 1 are copies of it,
    // none at scale 1.
    for (int k = 1; k < scale; ++k) {
      window_row += target.pitch_bytes;
      std::memcpy(window_row, expanded, row_bytes);
    }
    window_row += target.pitch_bytes;
  }
  return written;
}

}  // namespace nopeustesti
