#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "console/framebuffer.h"
#include "console/palette.h"

namespace nopeustesti::testing {

// Minimal PNG encoding for test artefacts: stored (uncompressed) deflate blocks, so no zlib.
// The files are larger than they need be, but any viewer reads them.

std::uint32_t crc32(std::span<const std::uint8_t> bytes);
std::uint32_t adler32(std::span<const std::uint8_t> bytes);

// An 8-bit palette image: one palette index per pixel, rows top to bottom. The palette has 1 to
// 256 entries.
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

}  // namespace nopeustesti::testing
