#include "support/png_reader.h"

#include <png.h>

namespace nopeustesti::testing {

std::optional<DecodedPng> decodePng(const std::string& bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return std::nullopt;
  image.format = PNG_FORMAT_RGB;
  DecodedPng decoded;
  decoded.width = static_cast<int>(image.width);
  decoded.height = static_cast<int>(image.height);
  decoded.rgb.resize(PNG_IMAGE_SIZE(image));
  // A white background under any transparency, as a viewer shows it on paper.
  const png_color white{255, 255, 255};
  if (!png_image_finish_read(&image, &white, decoded.rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  return decoded;
}

}  // namespace nopeustesti::testing
