#pragma once

#include <cstddef>
#include <cstdint>

#include "console/framebuffer.h"

namespace nopeustesti {

// A rectangle of pixels, of the display or of a window: columns x to x + width - 1, rows y to
// y + height - 1.
struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool empty() const { return width <= 0 || height <= 0; }
  bool operator==(const PixelRect&) const = default;
};

inline constexpr PixelRect kWholeDisplay{0, 0, kScreenWidthPx, kScreenHeightPx};

// Where the display stands in a window of a given size: at the largest whole-number scale
// that fits (1 in a window smaller than the display, which then crops it), centred.
struct DisplayPlacement {
  int scale = 1;
  int left = 0;  // the window column of the display's column 0; below 0 when cropped
  int top = 0;
  bool operator==(const DisplayPlacement&) const = default;
};

DisplayPlacement placeDisplay(int window_width_px, int window_height_px);

// Whether the display at this placement fails to cover the window exactly, so that part of
// the window may be border.
bool leavesBorder(const DisplayPlacement& placement, int window_width_px, int window_height_px);

// A window's pixels as the expansion writes them: 32 bits a pixel, rows pitch_bytes apart.
struct PixelTarget {
  void* pixels = nullptr;
  int pitch_bytes = 0;
  int width_px = 0;
  int height_px = 0;
};

// Colour numbers to 32-bit pixels through the table, eight a step. A loop of one pixel a step
// ran at half its speed or at full speed depending on where the linker placed it (whether it
// crossed a 64-byte line); eight a step run at the same speed wherever they land, and faster
// than either.
void expandPalette(const std::uint8_t* source, std::uint32_t* target, std::size_t count,
                   const std::uint32_t* table);

// Puts the area of the frame into the target at the placement, each display pixel a block of
// scale x scale window pixels, through the table (256 entries, one for any byte): each row of
// the area is expanded once into the first window row of its blocks, which is then copied
// into their other rows. Blocks not wholly inside the target are left out. Returns the window
// rectangle written, empty when none was.
PixelRect expandScaled(const Framebuffer& frame, const PixelRect& area, const std::uint32_t* table,
                       const PixelTarget& target, const DisplayPlacement& placement);

}  // namespace nopeustesti
