// Writes the program's icon (the picture the window shows too) as PNG files, and for Windows as
// an icon file. Usage: icon_generator OUTPUT_DIR [ICO_FILE]; writes
// OUTPUT_DIR/SIZExSIZE/apps/nopeustesti.png for the usual hicolor sizes, and ICO_FILE with the
// same sizes when it is named.
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "console/app_icon.h"
#include "console/palette.h"
#include "png/png_writer.h"

namespace {

constexpr int kSizes[] = {16, 32, 48, 64, 128, 256};

void putLittleEndian(std::vector<std::uint8_t>& bytes, std::uint32_t value, int count) {
  for (int i = 0; i < count; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// One image of a Windows icon file: a 32-bit device-independent bitmap, rows bottom to top in
// blue, green, red and alpha, of twice its height (the colours, then the transparency mask,
// here all clear: the alpha says it).
std::vector<std::uint8_t> iconBitmap(int size) {
  const std::vector<std::uint8_t> rgba = nopeustesti::iconRgba(size);
  const int mask_row_bytes = (size + 31) / 32 * 4;
  std::vector<std::uint8_t> bytes;
  putLittleEndian(bytes, 40, 4);  // the size of the header
  putLittleEndian(bytes, static_cast<std::uint32_t>(size), 4);
  putLittleEndian(bytes, static_cast<std::uint32_t>(2 * size), 4);
  putLittleEndian(bytes, 1, 2);   // planes
  putLittleEndian(bytes, 32, 2);  // bits a pixel
  putLittleEndian(bytes, 0, 4);   // not compressed
  putLittleEndian(bytes, static_cast<std::uint32_t>(size * size * 4 + mask_row_bytes * size), 4);
  putLittleEndian(bytes, 0, 16);  // resolution and palette: none
  for (int y = size - 1; y >= 0; --y) {
    for (int x = 0; x < size; ++x) {
      const std::size_t at = (static_cast<std::size_t>(y) * size + x) * 4;
      bytes.insert(bytes.end(), {rgba[at + 2], rgba[at + 1], rgba[at], rgba[at + 3]});
    }
  }
  bytes.insert(bytes.end(), static_cast<std::size_t>(mask_row_bytes) * size, 0);
  return bytes;
}

// The icon file of every size: its header, one entry an image, then the images.
std::vector<std::uint8_t> iconFile() {
  std::vector<std::vector<std::uint8_t>> images;
  for (const int size : kSizes) images.push_back(iconBitmap(size));
  std::vector<std::uint8_t> bytes;
  putLittleEndian(bytes, 0, 2);
  putLittleEndian(bytes, 1, 2);  // an icon, not a cursor
  putLittleEndian(bytes, static_cast<std::uint32_t>(images.size()), 2);
  std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    const int size = kSizes[i];
    bytes.push_back(static_cast<std::uint8_t>(size == 256 ? 0 : size));  // 0 is 256
    bytes.push_back(static_cast<std::uint8_t>(size == 256 ? 0 : size));
    putLittleEndian(bytes, 0, 2);  // no palette, reserved
    putLittleEndian(bytes, 1, 2);
    putLittleEndian(bytes, 32, 2);
    putLittleEndian(bytes, static_cast<std::uint32_t>(images[i].size()), 4);
    putLittleEndian(bytes, offset, 4);
    offset += static_cast<std::uint32_t>(images[i].size());
  }
  for (const auto& image : images) bytes.insert(bytes.end(), image.begin(), image.end());
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR [ICO_FILE]\n", argv[0]);
    return 2;
  }
  const std::string output = argv[1];
  try {
    if (argc == 3 && !nopeustesti::writeFile(argv[2], iconFile())) {
      std::fprintf(stderr, "cannot write %s\n", argv[2]);
      return 1;
    }
    for (const int size : kSizes) {
      const std::string path = output + "/" + std::to_string(size) + "x" + std::to_string(size) +
                               "/apps/nopeustesti.png";
      const auto png = nopeustesti::encodeIndexedPng(size, size, nopeustesti::iconColours(size),
                                                     nopeustesti::kPalette);
      if (!nopeustesti::writeFile(path, png)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "icon_generator: %s\n", e.what());
    return 1;
  }
  return 0;
}
