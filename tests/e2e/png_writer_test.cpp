/*
 * Checks the PNG encoder from two sides: images are written to a temporary directory, read back
 * with ImageMagick's convert and compared by their pixels, and the bytes of a tiny image are
 * inspected at their fixed places in the format. Further tests put a limit on the size of a plain
 * screen and expect an exception for bad indices. The convert command must be installed; without
 * it the size checks fail and show the shell's message.
 */
#include "png/png_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace nopeustesti {
namespace {

// ImageMagick reads the file back: an independent decoder checks chunks, CRCs, the zlib stream
// and Adler-32 alike.
std::string decodeWithImageMagick(const std::string& path, const std::string& format) {
  // With -depth 8 the "rgb" format is three bare bytes a pixel, without a header. Standard error
  // joins the output so that a failed size check can print what convert complained about.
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
      // Runs of three equal pixels, shifted by five colours from row to row: x = 7, y = 2 gives 2
      // + 10 = 12.
      frame.row(y)[x] = static_cast<std::uint8_t>((x / 3 + y * 5) % 16);
    }
  }
  testing::TempDir dir;
  ASSERT_TRUE(writeFramebufferPng(dir.file("frame.png"), frame));

  const std::string rgb = decodeWithImageMagick(dir.file("frame.png"), "rgb");
  // This must be an ASSERT: with a shorter output the loop below would read past its end.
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
  // The i / 5 term keeps the bytes from repeating every 256: i = 0 gives 0, but i = 256 gives 1792
  // + 51, which is 51 as a byte.
  for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(i * 7 + i / 5);
  testing::TempDir dir;
  ASSERT_TRUE(writeRgbPng(dir.file("rgb.png"), width, height, rgb));

  const std::string decoded = decodeWithImageMagick(dir.file("rgb.png"), "rgb");
  ASSERT_EQ(decoded.size(), rgb.size()) << decoded.substr(0, 300);
  EXPECT_TRUE(
      std::equal(rgb.begin(), rgb.end(), reinterpret_cast<const std::uint8_t*>(decoded.data())));
}

std::string asText(const std::vector<std::uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

TEST(PngWriterTest, TinyImageIsAPaletteImageOfItsSize) {
  const std::vector<std::uint8_t> indices{0, 1};
  const std::vector<Rgb> palette{{0, 0, 0}, {255, 255, 255}};
  const std::string png = asText(encodeIndexedPng(2, 1, indices, palette));
  // The signature takes 8 bytes and the IHDR chunk 25 (length 4, type 4, data 13, CRC 4), so the
  // fixed offsets below lie inside the file.
  ASSERT_GT(png.size(), 8u + 25u);
  EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
  EXPECT_EQ(png.substr(12, 4), "IHDR");
  // The sizes are big-endian 32-bit numbers. The explicit length 8 is needed because the literal
  // begins with a zero byte.
  EXPECT_EQ(png.substr(16, 8), std::string("\0\0\0\x02\0\0\0\x01", 8));  // 2 x 1
  EXPECT_EQ(png[25], 3);                                                 // colour type: palette
  const std::size_t plte = png.find("PLTE");
  ASSERT_NE(plte, std::string::npos);
  // A chunk's length stands in the four bytes before its type and counts data bytes: 2 entries of
  // 3 bytes are 6.
  EXPECT_EQ(png.substr(plte - 4, 4), std::string("\0\0\0\x06", 4));  // two entries
  EXPECT_EQ(png.substr(plte + 4, 6), std::string("\0\0\0\xff\xff\xff", 6));
  // IEND carries no data, so its type is followed by nothing but the 4-byte CRC.
  EXPECT_EQ(png.substr(png.size() - 8, 4), "IEND");
}

TEST(PngWriterTest, ScreensAreCompressed) {
  // A screen of one colour with a few lines on it, as most screenshots are: stored without
  // compression it would take over 300 kB.
  Framebuffer frame;
  // The column is drawn after the row and wins where they cross; the pixels checked below keep
  // away from the crossing.
  for (int x = 0; x < kScreenWidthPx; ++x) frame.row(100)[x] = 10;
  for (int y = 0; y < kScreenHeightPx; ++y) frame.row(y)[320] = 14;
  const std::vector<std::uint8_t> png =
      encodeIndexedPng(kScreenWidthPx, kScreenHeightPx, frame.pixels, kPalette);
  EXPECT_LT(png.size(), 4000u);

  testing::TempDir dir;
  ASSERT_TRUE(writeFile(dir.file("frame.png"), png));
  const std::string rgb = decodeWithImageMagick(dir.file("frame.png"), "rgb");
  ASSERT_EQ(rgb.size(), frame.pixels.size() * 3) << rgb.substr(0, 300);
  EXPECT_EQ(rgb.substr((100 * kScreenWidthPx + 5) * 3, 3), "\x55\xff\x55");  // light green
  EXPECT_EQ(rgb.substr((7 * kScreenWidthPx + 320) * 3, 3), "\xff\xff\x55");  // yellow
  EXPECT_EQ(rgb.substr((7 * kScreenWidthPx + 5) * 3, 3), std::string(3, '\0'));
}

TEST(PngWriterTest, RejectsPixelsBeyondThePalette) {
  const std::vector<std::uint8_t> indices{0, 2};
  const std::vector<Rgb> palette{{0, 0, 0}, {255, 255, 255}};
  // Indices count from 0, so a palette of two colours ends at 1.
  EXPECT_THROW(encodeIndexedPng(2, 1, indices, palette), std::invalid_argument);
  EXPECT_THROW(encodeIndexedPng(3, 1, indices, palette), std::invalid_argument);
}

}  // namespace
}  // namespace nopeustesti
