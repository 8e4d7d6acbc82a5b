// Writes the program's icon (the picture the window shows too) as PNG files. Usage:
// icon_generator OUTPUT_DIR; writes OUTPUT_DIR/SIZExSIZE/apps/nopeustesti.png for the usual
// hicolor sizes.
#include <cstdio>
#include <exception>
#include <string>

#include "console/app_icon.h"
#include "console/palette.h"
#include "png/png_writer.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
    return 2;
  }
  const std::string output = argv[1];
  try {
    for (const int size : {16, 32, 48, 64, 128, 256}) {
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
