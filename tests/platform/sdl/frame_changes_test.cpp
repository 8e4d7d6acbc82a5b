/*
 * Checks the comparison of two frames that lists the rectangles in which they differ. A table of
 * small changes to a uniform frame fixes the exact rectangles: columns widened to multiples of 8,
 * rows taken in bands of 16, and touching bands with equal columns merged. Random frames then
 * check the rules that must hold for any change, by comparing each pixel with the returned list.
 */
#include "platform/sdl/frame_changes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace nopeustesti {

// Found by GoogleTest beside the type.
std::ostream& operator<<(std::ostream& os, const PixelRect& r) {
  return os << "{" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << "}";
}

namespace {

struct Pixel {
  int x;
  int y;
};

// The name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits or underscores.
struct ChangesCase {
  const char* name;
  std::vector<Pixel> changed;
  std::vector<PixelRect> areas;
};

// GoogleTest calls this to show the parameter in its messages.
void PrintTo(const ChangesCase& c, std::ostream* os) {
  *os << c.name;
}

class FindChangedAreasTest : public ::testing::TestWithParam<ChangesCase> {};

TEST_P(FindChangedAreasTest, GivesTheBandsThatChanged) {
  const ChangesCase& c = GetParam();
  Framebuffer before;
  before.pixels.fill(3);
  Framebuffer after = before;
  for (const Pixel& p : c.changed) after.row(p.y)[p.x] = 12;
  std::vector<PixelRect> areas{PixelRect{1, 2, 3, 4}};  // emptied first
  findChangedAreas(before, after, &areas);
  EXPECT_EQ(areas, c.areas);
}

// In TwoPixelsOfOneBand, columns 9 and 30 lie in the cells starting at 8 and 24, so the area runs
// from 8 to 31, 24 wide, and rows 18 to 20 make it 3 high. In ColumnWithAGap the second band
// starts at row 17, so unchanged row 16 keeps the two areas apart.
INSTANTIATE_TEST_SUITE_P(
    Frames, FindChangedAreasTest,
    ::testing::Values(
        ChangesCase{"Nothing", {}, {}}, ChangesCase{"FirstPixel", {{0, 0}}, {{0, 0, 8, 1}}},
        ChangesCase{"LastPixel", {{639, 479}}, {{632, 479, 8, 1}}},
        // Widened to whole cells, from the first to the last row that differs in the band.
        ChangesCase{"TwoPixelsOfOneBand", {{9, 20}, {30, 18}}, {{8, 18, 24, 3}}},
        ChangesCase{"EdgesOfTwoCells", {{7, 15}, {8, 16}}, {{0, 15, 8, 1}, {8, 16, 8, 1}}},
        ChangesCase{"TwoBandsApart", {{100, 5}, {100, 100}}, {{96, 5, 8, 1}, {96, 100, 8, 1}}},
        // Bands touching with the same columns become one.
        ChangesCase{"ColumnDown",
                    {{300, 0}, {300, 15}, {300, 16}, {300, 31}, {300, 32}, {300, 47}},
                    {{296, 0, 8, 48}}},
        ChangesCase{"ColumnWithAGap",
                    {{300, 0}, {300, 15}, {300, 17}, {300, 31}},
                    {{296, 0, 8, 16}, {296, 17, 8, 15}}},
        ChangesCase{"DiagonalOfCorners",
                    {{0, 0}, {639, 479}, {0, 479}, {639, 0}},
                    {{0, 0, 640, 1}, {0, 479, 640, 1}}}),
    [](const ::testing::TestParamInfo<ChangesCase>& info) { return std::string{info.param.name}; });

// Each band changes over its full width, so they must all merge. This needs a fresh Framebuffer to
// differ from the fill value 1.
TEST(FindChangedAreasTest, WholeNewFrameIsOneArea) {
  Framebuffer before;
  Framebuffer after;
  after.pixels.fill(1);
  std::vector<PixelRect> areas;
  findChangedAreas(before, after, &areas);
  EXPECT_EQ(areas, (std::vector<PixelRect>{kWholeDisplay}));
}

// Random scatters of changes: every changed pixel lies in exactly one area, the areas stay in
// the display, top to bottom, and no area holds a text row's band in which nothing changed.
TEST(FindChangedAreasTest, EveryChangedPixelIsCoveredOnce) {
  // A fixed seed gives the same scatters in each run, so a failing round can be repeated.
  std::uint32_t state = 99;
  auto next = [&state](int below) {
    // Unsigned arithmetic wraps by definition. The low eight bits are shifted out because they
    // repeat soonest in a generator of this kind.
    state = state * 1664525u + 1013904223u;
    return static_cast<int>((state >> 8) % static_cast<std::uint32_t>(below));
  };
  for (int round = 0; round < 200; ++round) {
    Framebuffer before;
    for (std::uint8_t& pixel : before.pixels) pixel = static_cast<std::uint8_t>(next(16));
    Framebuffer after = before;
    const int count = next(40);
    for (int i = 0; i < count; ++i) {
      const int x = next(kScreenWidthPx);
      const int y = next(kScreenHeightPx);
      // Adding 1 to 15 modulo 16 always gives another colour: 14 + 1 + 14 is 29, which becomes 13.
      // A pixel hit twice may still return to its first colour, so the checks below compare the
      // frames and do not count the hits.
      after.row(y)[x] = static_cast<std::uint8_t>((after.at(x, y) + 1 + next(15)) % 16);
    }
    std::vector<PixelRect> areas;
    findChangedAreas(before, after, &areas);

    std::vector<int> band_has_change(kTextRows, 0);
    for (int y = 0; y < kScreenHeightPx; ++y) {
      for (int x = 0; x < kScreenWidthPx; ++x) {
        if (before.at(x, y) == after.at(x, y)) continue;
        band_has_change[y / kCellHeightPx] = 1;
        int covering = 0;
        for (const PixelRect& a : areas) {
          covering += x >= a.x && x < a.x + a.width && y >= a.y && y < a.y + a.height ? 1 : 0;
        }
        ASSERT_EQ(covering, 1) << "pixel (" << x << ", " << y << ") in round " << round;
      }
    }
    int last_end = 0;
    for (const PixelRect& a : areas) {
      // Starting no higher than the previous end gives both the order and the lack of overlap; the
      // initial 0 also rules out a negative y.
      ASSERT_GE(a.y, last_end) << a << " in round " << round;
      last_end = a.y + a.height;
      ASSERT_TRUE(a.x >= 0 && a.width > 0 && a.x + a.width <= kScreenWidthPx) << a;
      ASSERT_TRUE(a.height > 0 && a.y + a.height <= kScreenHeightPx) << a;
      // The last row is inclusive: an area of rows 0 to 15 ends in band 15 / 16 = 0. Without the -
      // 1 it would also claim band 1, and at the bottom of the display the index would run past
      // the vector.
      for (int band = a.y / kCellHeightPx; band <= (a.y + a.height - 1) / kCellHeightPx; ++band) {
        EXPECT_TRUE(band_has_change[band])
            << a << " holds band " << band << " of round " << round << ", where nothing changed";
      }
    }
  }
}

}  // namespace
}  // namespace nopeustesti
