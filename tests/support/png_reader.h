#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nopeustesti::testing {

// A PNG file read back through libpng: 8-bit RGB, three bytes per pixel, rows top to bottom.
struct DecodedPng {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;

  const std::uint8_t* at(int x, int y) const {
    return rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3;
  }
};

// The picture of a PNG file's bytes, whatever its colour type and depth; nothing if libpng
// cannot read it.
std::optional<DecodedPng> decodePng(const std::string& bytes);

}  // namespace nopeustesti::testing
