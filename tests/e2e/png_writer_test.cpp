#include "support/png_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace nopeustesti::testing {
namespace {

std::vector<std::uint8_t> bytesOf(const std::string& text) {
  return {text.begin(), text.end()};
}

// Check values published with the two algorithms.
TEST(PngWriterTest, Crc32MatchesTheStandardCheckValue) {
  EXPECT_EQ(crc32(bytesOf("123456789")), 0xCBF43926u);
  EXPECT_EQ(crc32(bytesOf("")), 0u);
  EXPECT_EQ(crc32(bytesOf("IEND")), 0xAE426082u);  // every PNG ends with these bytes
}

TEST(PngWriterTest, Adler32MatchesTheStandardCheckValue) {
  EXPECT_EQ(adler32(bytesOf("Wikipedia")), 0x11E60398u);
  EXPECT_EQ(adler32(bytesOf("")), 1u);
  // Long enough for both sums to wrap around the modulus many times.
  EXPECT_EQ(adler32(std::vector<std::uint8_t>(100000, 0xFF)), 0x149A302Cu);
}

// ImageMagick reads the file back: an independent decoder checks chunks, CRCs, the zlib stream
// and Adler-32 alike.
std::string decodeWithImageMagick(const std::string& path, const std::string& format) {
  const std::string command = "convert '" + path + "' -depth 8 " + format + ":- 2>&1";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "cannot run convert";
  std::string output;
  char buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    output.append(buffer, n);
  pclose(pipe);
  return output;
}

TEST(PngWriterTest, FramebufferImageReadsBackPixelForPixel) {
  // Larger than one stored deflate block, with every colour in it.
  Framebuffer frame;
  for (int y = 0; y < kScreenHeightPx; ++y) {
    for (int x = 0; x < kScreenWidthPx; ++x) {
      frame.row(y)[x] = static_cast<std::uint8_t>((x / 3 + y * 5) % 16);
    }
  }
  TempDir dir;
  ASSERT_TRUE(writeFramebufferPng(dir.file("frame.png"), frame));

  const std::string rgb = decodeWithImageMagick(dir.file("frame.png"), "rgb");
  ASSERT_EQ(rgb.size(), frame.pixels.size() * 3) << rgb.substr(0, 300);
  for (std::size_t i = 0; i < frame.pixels.size(); ++i) {
    const Rgb& want = kPalette[frame.pixels[i]];
    const auto* got = reinterpret_cast<const std::uint8_t*>(rgb.data() + i * 3);
    ASSERT_EQ(got[0], want.r) << "pixel " << i;
    ASSERT_EQ(got[1], want.g) << "pixel " << i;
    ASSERT_EQ(got[2], want.b) << "pixel " << i;
  }
}

TEST(PngWriterTest, RgbImageReadsBackPixelForPixel) {
  const int width = 301;  // an odd row length
  const int height = 97;
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
  for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(i * 7 + i / 5);
  TempDir dir;
  ASSERT_TRUE(writeRgbPng(dir.file("rgb.png"), width, height, rgb));

  const std::string decoded = decodeWithImageMagick(dir.file("rgb.png"), "rgb");
  ASSERT_EQ(decoded.size(), rgb.size()) << decoded.substr(0, 300);
  EXPECT_TRUE(
      std::equal(rgb.begin(), rgb.end(), reinterpret_cast<const std::uint8_t*>(decoded.data())));
}

TEST(PngWriterTest, TinyImageHasTheExpectedLayout) {
  const std::vector<std::uint8_t> indices{0, 1};
  const std::vector<Rgb> palette{{0, 0, 0}, {255, 255, 255}};
  const std::vector<std::uint8_t> png = encodeIndexedPng(2, 1, indices, palette);
  // Signature, IHDR (13 bytes), PLTE (6), IDAT (zlib 2 + block 5 + rows 3 + Adler 4), IEND.
  const std::size_t expected_size = 8 + (12 + 13) + (12 + 6) + (12 + 14) + 12;
  ASSERT_EQ(png.size(), expected_size);
  EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
  EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
  EXPECT_EQ(png[8 + 8 + 8], 8);  // bit depth
  EXPECT_EQ(png[8 + 8 + 9], 3);  // palette colour type
  const std::size_t idat = 8 + 25 + 18;
  EXPECT_EQ(std::string(png.begin() + idat + 4, png.begin() + idat + 8), "IDAT");
  const std::vector<std::uint8_t> stored(png.begin() + idat + 8, png.begin() + idat + 8 + 14);
  const std::vector<std::uint8_t> expected_stream{0x78, 0x01, 0x01, 0x03, 0x00, 0xFC,
                                                  0xFF, 0x00, 0x00, 0x01,   // filter 0, pixels 0 1
                                                  0x00, 0x04, 0x00, 0x02};  // Adler-32
  EXPECT_EQ(stored, expected_stream);
}

TEST(PngWriterTest, RejectsPixelsBeyondThePalette) {
  const std::vector<std::uint8_t> indices{0, 2};
  const std::vector<Rgb> palette{{0, 0, 0}, {255, 255, 255}};
  EXPECT_THROW(encodeIndexedPng(2, 1, indices, palette), std::invalid_argument);
  EXPECT_THROW(encodeIndexedPng(3, 1, indices, palette), std::invalid_argument);
}

}  // namespace
}  // namespace nopeustesti::testing
