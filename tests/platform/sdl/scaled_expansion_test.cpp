/*
 * Checks how a 640 by 480 frame of colour numbers is put into a window's 32-bit pixels. Placement
 * chooses a whole scale and the display's top left corner; expansion then turns each display pixel
 * of an area into a square block through a colour table and returns the rectangle it wrote. The
 * main test works out every window pixel again by a slow, plain rule and compares both the pixels
 * and that rectangle. The buffers start out filled with a marker, so that stray writes show.
 */
#include "platform/sdl/scaled_expansion.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace nopeustesti {
namespace {

// The placement lists scale, left and top. The border flag is also expected to be true for a
// window smaller than the display.
struct PlacementCase {
  int width;
  int height;
  DisplayPlacement placement;
  bool border;
};

void PrintTo(const PlacementCase& c, std::ostream* os) {
  *os << c.width << " x " << c.height;
}

class PlaceDisplayTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(PlaceDisplayTest, LargestWholeScaleCentred) {
  const PlacementCase& c = GetParam();
  EXPECT_EQ(placeDisplay(c.width, c.height), c.placement);
  EXPECT_EQ(leavesBorder(c.placement, c.width, c.height), c.border);
}

// For 1920 x 1080 the width allows a scale of 3 but the height only 2, so the display is 1280 x
// 960 with (1920 - 1280) / 2 = 320 to the left and 60 above. The scale does not fall below 1: a
// 600 wide window gets a left edge of (600 - 640) / 2 = -20.
INSTANTIATE_TEST_SUITE_P(
    Windows, PlaceDisplayTest,
    ::testing::Values(PlacementCase{640, 480, {1, 0, 0}, false},
                      PlacementCase{641, 480, {1, 0, 0}, true},  // the odd pixel goes right
                      PlacementCase{1279, 959, {1, 319, 239}, true},
                      PlacementCase{1280, 960, {2, 0, 0}, false},
                      PlacementCase{1920, 1080, {2, 320, 60}, true},
                      PlacementCase{3840, 2160, {4, 640, 120}, true},
                      PlacementCase{2560, 1920, {4, 0, 0}, false},
                      PlacementCase{1280, 481, {1, 320, 0}, true},
                      PlacementCase{600, 400, {1, -20, -40}, true}));  // cropped

constexpr std::uint32_t kUntouched = 0xDEADBEEF;

// A table whose every entry differs from every other and from kUntouched, so that a wrong
// index shows.
std::array<std::uint32_t, 256> distinctTable() {
  std::array<std::uint32_t, 256> table{};
  // The multiplier is odd, so the low 24 bits differ for all 256 entries, even though the product
  // for 255 carries beyond them. The top byte is 0xFF throughout, while the marker's is 0xDE.
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = 0xFF000000u | (i * 0x010203u);
  return table;
}

Framebuffer noisyFrame() {
  Framebuffer frame;
  std::uint32_t state = 12345;
  for (std::uint8_t& pixel : frame.pixels) {
    // The seed is fixed, so each call gives the same frame. The pixel takes the top byte of the
    // state, since the low bits of such a generator repeat quickly.
    state = state * 1103515245u + 12345u;
    pixel = static_cast<std::uint8_t>(state >> 24);  // every byte, not only colour numbers
  }
  return frame;
}

struct ExpandCase {
  const char* name;
  int width;
  int height;
  int pitch_px;  // at least the width: rows may have padding
  PixelRect area;
};

void PrintTo(const ExpandCase& c, std::ostream* os) {
  *os << c.name;
}

class ExpandScaledTest : public ::testing::TestWithParam<ExpandCase> {};

// Against the plain rule, pixel by pixel: inside the written rectangle each window pixel is the
// table's entry for the display pixel whose block it lies in, and nothing else is touched.
TEST_P(ExpandScaledTest, WritesTheAreasBlocksAndNothingElse) {
  const ExpandCase& c = GetParam();
  const Framebuffer frame = noisyFrame();
  const auto table = distinctTable();
  // Covers the padding at the end of each row as well, so a write there is caught.
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(c.pitch_px) * c.height, kUntouched);
  // The target's pitch is in bytes, four to a pixel: 650 pixels make 2600.
  const PixelTarget target{pixels.data(), c.pitch_px * 4, c.width, c.height};
  const DisplayPlacement placement = placeDisplay(c.width, c.height);
  const int s = placement.scale;

  const PixelRect written = expandScaled(frame, c.area, table.data(), target, placement);

  int wrong = 0;
  int expected_written = 0;
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.pitch_px; ++x) {
      // Offset from the display's corner. In a cropped window the corner is negative: with left at
      // -20, window column 0 shows display column 20.
      const int dx = x - placement.left;
      const int dy = y - placement.top;
      // Floor division: a negative offset is left of the display.
      const int sx = dx >= 0 ? dx / s : -1;
      const int sy = dy >= 0 ? dy / s : -1;
      // An area may reach beyond the display; only the part on it counts. The one at 600, 440 of
      // 100 x 100 leaves 40 x 40 pixels.
      const bool in_area = dx >= 0 && dy >= 0 && sx >= c.area.x && sx < c.area.x + c.area.width &&
                           sy >= c.area.y && sy < c.area.y + c.area.height && sx < kScreenWidthPx &&
                           sy < kScreenHeightPx;
      // A block is written only when all of it is inside the window.
      const bool block_inside =
          in_area && placement.left + sx * s >= 0 && placement.left + (sx + 1) * s <= c.width &&
          placement.top + sy * s >= 0 && placement.top + (sy + 1) * s <= c.height;
      // The frame is read only for a block inside, which also keeps sx and sy in range.
      const std::uint32_t want = block_inside ? table[frame.at(sx, sy)] : kUntouched;
      if (block_inside) ++expected_written;
      const std::uint32_t got = pixels[static_cast<std::size_t>(y) * c.pitch_px + x];
      // The count goes up for each mismatch, but only the first five are printed.
      if (got != want && wrong++ < 5) {
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << got << ", not "
                      << want;
      }
      const bool in_written = x >= written.x && x < written.x + written.width && y >= written.y &&
                              y < written.y + written.height;
      if (in_written != block_inside && wrong++ < 5) {
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << (in_written ? "" : "not ")
                      << "in the rectangle said to be written";
      }
    }
  }
  EXPECT_EQ(wrong, 0);
  // The loop sees only the buffer, so a returned rectangle that stuck out of it would pass there;
  // comparing the total size catches that.
  EXPECT_EQ(written.empty() ? 0 : written.width * written.height, expected_written);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, ExpandScaledTest,
    ::testing::Values(
        ExpandCase{"Plain", 640, 480, 640, kWholeDisplay},
        ExpandCase{"PaddedRows", 640, 480, 650, kWholeDisplay},
        ExpandCase{"BorderAround", 700, 500, 700, kWholeDisplay},
        ExpandCase{"Twice", 1280, 960, 1280, kWholeDisplay},
        ExpandCase{"ThreeTimesWithBorder", 1930, 1450, 1931, kWholeDisplay},
        ExpandCase{"FourTimesWithBorder", 2600, 1930, 2600, kWholeDisplay},
        ExpandCase{"FiveTimes", 3200, 2400, 3200, kWholeDisplay},
        ExpandCase{"OddCellAtTwice", 1300, 980, 1300, PixelRect{8, 16, 8, 16}},
        ExpandCase{"BottomRightCornerAtThree", 1920, 1440, 1920, PixelRect{639, 479, 1, 1}},
        ExpandCase{"RowAcrossAtFour", 2560, 1920, 2560, PixelRect{0, 100, 640, 1}},
        ExpandCase{"AreaBeyondTheDisplay", 640, 480, 640, PixelRect{600, 440, 100, 100}},
        ExpandCase{"EmptyArea", 640, 480, 640, PixelRect{10, 10, 0, 5}},
        ExpandCase{"CroppedSmallerWindow", 600, 400, 600, kWholeDisplay},
        ExpandCase{"CroppedNarrowerWindow", 601, 481, 601, PixelRect{0, 0, 40, 480}}),
    [](const ::testing::TestParamInfo<ExpandCase>& info) { return std::string{info.param.name}; });

TEST(ExpandPaletteTest, EveryCountLooksUpEveryPixel) {
  const auto table = distinctTable();
  const Framebuffer frame = noisyFrame();
  // The counts lie around 8 and 16, where a loop that takes pixels in groups would go over to the
  // leftovers; 640 is a whole display row and 0 must write nothing.
  for (std::size_t count : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 17u, 640u}) {
    // The one entry too many shows a write past the end.
    std::vector<std::uint32_t> target(count + 1, kUntouched);
    expandPalette(frame.pixels.data(), target.data(), count, table.data());
    for (std::size_t i = 0; i < count; ++i) {
      ASSERT_EQ(target[i], table[frame.pixels[i]]) << "pixel " << i << " of " << count;
    }
    EXPECT_EQ(target[count], kUntouched) << "written past " << count;
  }
}

}  // namespace
}  // namespace nopeustesti
