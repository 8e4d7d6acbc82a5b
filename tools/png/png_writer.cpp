/*
 * Turns pixel arrays into PNG bytes in memory through libpng, then puts those bytes on disk. Both
 * encoders check their input, describe it in a png_image and share one helper that runs libpng.
 * The functions that take a path and an image encode first and open the file afterwards, so input
 * that cannot be encoded throws and leaves an existing file untouched. Failure to write the file
 * is reported as false instead.
 */
#include "png/png_writer.h"

#include <png.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace nopeustesti {

namespace {

// libpng gets only a bare pointer and works out how much to read from the width, height and
// format, so a short buffer would be read past its end.
void checkSize(int width_px, int height_px, std::size_t bytes_per_pixel,
               std::span<const std::uint8_t> pixels) {
  if (width_px <= 0 || height_px <= 0) throw std::invalid_argument("empty PNG image");
  // Widened before multiplying, so the product is not computed in int. A 16x16 RGB image needs 16
  // * 16 * 3 = 768 bytes.
  const std::size_t expected =
      static_cast<std::size_t>(width_px) * static_cast<std::size_t>(height_px) * bytes_per_pixel;
  if (pixels.size() != expected) {
    throw std::invalid_argument("PNG pixel data does not match the image size");
  }
}

// libpng's simplified interface: no setjmp, errors come back in the image's message. It picks
// the smallest bit depth that holds the palette and compresses at zlib's default level.
std::vector<std::uint8_t> encode(png_image& image, std::span<const std::uint8_t> pixels,
                                 const void* colour_map) {
  image.version = PNG_IMAGE_VERSION;
  png_alloc_size_t size = 0;
  // The first call only measures.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, colour_map)) {
    const std::string message = image.message;
    png_image_free(&image);
    throw std::runtime_error("libpng cannot encode the image: " + message);
  }
  // size now holds the byte count from the measuring call and tells the second call how much room
  // the buffer has. The row stride of 0 means rows are packed without padding.
  std::vector<std::uint8_t> png(size);
  if (!png_image_write_to_memory(&image, png.data(), &size, 0, pixels.data(), 0, colour_map)) {
    const std::string message = image.message;
    png_image_free(&image);
    throw std::runtime_error("libpng cannot encode the image: " + message);
  }
  png.resize(size);
  return png;
}

}  // namespace

std::vector<std::uint8_t> encodeIndexedPng(int width_px, int height_px,
                                           std::span<const std::uint8_t> indices,
                                           std::span<const Rgb> palette) {
  if (palette.empty() || palette.size() > 256) {
    throw std::invalid_argument("a PNG palette has 1 to 256 entries");
  }
  checkSize(width_px, height_px, 1, indices);
  // With 4 palette entries, indices 0 to 3 pass and 4 throws.
  for (const std::uint8_t index : indices) {
    if (index >= palette.size()) throw std::invalid_argument("PNG pixel beyond the palette");
  }
  // Flattened to r, g, b bytes, the entry layout PNG_FORMAT_RGB_COLORMAP asks for.
  std::vector<std::uint8_t> colour_map;
  for (const Rgb& c : palette) colour_map.insert(colour_map.end(), {c.r, c.g, c.b});

  png_image image{};
  image.width = static_cast<png_uint_32>(width_px);
  image.height = static_cast<png_uint_32>(height_px);
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = static_cast<png_uint_32>(palette.size());
  return encode(image, indices, colour_map.data());
}

std::vector<std::uint8_t> encodeRgbPng(int width_px, int height_px,
                                       std::span<const std::uint8_t> rgb) {
  checkSize(width_px, height_px, 3, rgb);
  png_image image{};
  image.width = static_cast<png_uint_32>(width_px);
  image.height = static_cast<png_uint_32>(height_px);
  image.format = PNG_FORMAT_RGB;
  return encode(image, rgb, nullptr);
}

bool writeFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  std::error_code error;
  const std::filesystem::path parent = std::filesystem::path{path}.parent_path();
  // A bare file name has no parent to create. An error here is not checked, since a directory that
  // is still missing makes the open below fail.
  if (!parent.empty()) std::filesystem::create_directories(parent, error);
  std::ofstream out{path, std::ios::binary | std::ios::trunc};
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // A failed open or write leaves the stream in a failed state, and flushing brings out errors on
  // data still buffered, so this one result covers all three steps.
  return static_cast<bool>(out.flush());
}

bool writeFramebufferPng(const std::string& path, const Framebuffer& framebuffer) {
  return writeFile(path,
                   encodeIndexedPng(kScreenWidthPx, kScreenHeightPx, framebuffer.pixels, kPalette));
}

bool writeRgbPng(const std::string& path, int width_px, int height_px,
                 std::span<const std::uint8_t> rgb) {
  return writeFile(path, encodeRgbPng(width_px, height_px, rgb));
}

}  // namespace nopeustesti
