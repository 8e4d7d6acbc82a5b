#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "console/framebuffer.h"
#include "console/palette.h"

namespace nopeustesti {

// PNG files through libpng, compressed with zlib: the program's icons and the screenshots of
// the end-to-end tests.

// A palette image: one palette index per pixel, rows top to bottom. The palette has 1 to 256
// entries. Throws std::invalid_argument on pixels beyond it or data that does not match the
// size.
std::vector<std::uint8_t> encodeIndexedPng(int width_px, int height_px,
                                           std::span<const std::uint8_t> indices,
                                           std::span<const Rgb> palette);
// An 8-bit RGB image: three bytes per pixel, rows top to bottom.
std::vector<std::uint8_t> encodeRgbPng(int width_px, int height_px,
                                       std::span<const std::uint8_t> rgb);

// Write the image to path, creating missing directories. Return false if it cannot be written.
bool writeFile(const std::string& path, std::span<const std::uint8_t> bytes);
bool writeFramebufferPng(const std::string& path, const Framebuffer& framebuffer);
bool writeRgbPng(const std::string& path, int width_px, int height_px,
                 std::span<const std::uint8_t> rgb);

}  // namespace nopeustesti
