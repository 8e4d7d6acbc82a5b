/*
 * Colours as 8-bit red, green and blue, held in a constant table and packed by argb into 32-bit
 * values with full alpha.
 */
#pragma once

#include <array>
#include <cstdint>

namespace nopeustesti {

struct Rgb {
  std::uint8_t r, g, b;
};

// The standard 16-colour PC palette: 6-bit levels 0, 21, 42, 63 scaled to 8 bits.
inline constexpr std::array<Rgb, 16> kPalette{{
    {0, 0, 0},
    {0, 0, 170},
    {0, 170, 0},
    {0, 170, 170},
    {170, 0, 0},
    {170, 0, 170},
    {170, 85, 0},
    {170, 170, 170},
    {85, 85, 85},
    {85, 85, 255},
    {85, 255, 85},
    {85, 255, 255},
    {255, 85, 85},
    {255, 85, 255},
    {255, 255, 85},
    {255, 255, 255},
}};

// Red lands above green above blue: {170, 85, 0} becomes 0xFFAA5500.
inline constexpr std::uint32_t argb(Rgb c) {
  return 0xFF000000u | (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
}

}  // namespace nopeustesti
