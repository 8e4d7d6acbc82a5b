// Draws the program's icon in its own 16-colour palette: the table's yellow speed bars and the
// red progress bar inside a light-green frame. Usage: icon_generator OUTPUT_DIR; writes
// OUTPUT_DIR/SIZExSIZE/apps/nopeustesti.png for the usual hicolor sizes.
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "console/palette.h"
#include "support/png_writer.h"

namespace {

// One character a pixel: '.' black, 'g' light green, 'y' yellow, 'r' red.
constexpr std::array<const char*, 16> kDesign{{
    "gggggggggggggggg",
    "g..............g",
    "g..............g",
    "g.yyyyyyyyyy...g",
    "g.yyyyyyyyyy...g",
    "g..............g",
    "g.yyyyyyy......g",
    "g.yyyyyyy......g",
    "g..............g",
    "g.yyyyy........g",
    "g.yyyyy........g",
    "g..............g",
    "g.rrrrrrrrrrrr.g",
    "g.rrrrrrrrrrrr.g",
    "g..............g",
    "gggggggggggggggg",
}};

std::uint8_t colourOf(char c) {
  switch (c) {
    case 'g':
      return 10;
    case 'y':
      return 14;
    case 'r':
      return 4;
    default:
      return 0;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
    return 2;
  }
  const std::string output = argv[1];
  for (const int size : {16, 32, 48, 64, 128, 256}) {
    const int scale = size / 16;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size) * size);
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        pixels[static_cast<std::size_t>(y) * size + x] = colourOf(kDesign[y / scale][x / scale]);
      }
    }
    const std::string path =
        output + "/" + std::to_string(size) + "x" + std::to_string(size) + "/apps/nopeustesti.png";
    const auto png =
        nopeustesti::testing::encodeIndexedPng(size, size, pixels, nopeustesti::kPalette);
    if (!nopeustesti::testing::writeFile(path, png)) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
