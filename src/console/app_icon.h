#pragma once

#include <cstdint>
#include <vector>

namespace nopeustesti {

// The program's icon, drawn in its own 16-colour palette: the comparison table's yellow speed
// bars and the red progress bar inside a light-green frame. The same picture is the window's
// icon and the icon files of the package.

// The design is 16 x 16 cells; sizes are whole multiples of it.
inline constexpr int kIconDesignPx = 16;

// One colour number per pixel, rows top to bottom. size_px is a positive multiple of 16.
std::vector<std::uint8_t> iconColours(int size_px);

// The same picture as RGBA bytes (R, G, B, A in memory order, fully opaque).
std::vector<std::uint8_t> iconRgba(int size_px);

}  // namespace nopeustesti
