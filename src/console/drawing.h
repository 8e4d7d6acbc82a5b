#pragma once

#include <cstdint>

#include "console/framebuffer.h"

namespace nopeustesti {

// Drawing primitives on whole-pixel coordinates. Every primitive clips to the 640 x 480
// display; coordinates may lie anywhere in the int range that 16-bit arguments give.

void setPixel(Framebuffer& fb, int x, int y, std::uint8_t colour);

// Both ends included; the minor coordinate steps once the exact line has risen a quarter pixel.
// An end outside the display is first moved along the line onto the edge it crosses.
void drawLine(Framebuffer& fb, int x1, int y1, int x2, int y2, std::uint8_t colour);

// Outline of the rectangle with the two points as opposite corners, in either order.
void drawBox(Framebuffer& fb, int x1, int y1, int x2, int y2, std::uint8_t colour);

// Every pixel of the rectangle with the two points as opposite corners, in either order.
void fillBox(Framebuffer& fb, int x1, int y1, int x2, int y2, std::uint8_t colour);

// Midpoint circle outline; radius must be 0 or more (0 sets the centre pixel only).
void drawCircle(Framebuffer& fb, int cx, int cy, int radius, std::uint8_t colour);

}  // namespace nopeustesti
