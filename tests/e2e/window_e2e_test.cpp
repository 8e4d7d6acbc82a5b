#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "console/app_icon.h"
#include "e2e/program_in_xvfb.h"

namespace nopeustesti::e2e {
namespace {

class WindowE2eTest : public E2eTest {};

struct Size {
  const char* name;
  int width;
  int height;
};

void PrintTo(const Size& c, std::ostream* os) {
  *os << c.name;
}

class ResizedWindowE2eTest : public E2eTest, public ::testing::WithParamInterface<Size> {};

// The program draws nothing new after a resize: the window shows the last frame again itself,
// centred at a whole-number scale with black around it (the capture checks the border).
TEST_P(ResizedWindowE2eTest, ShowsTheLastFrameCentredInBlack) {
  const Size& size = GetParam();
  const Framebuffer welcome = headlessScreen({});
  app().waitForScreen("before", welcome);
  app().x().moveResize(app().window(), 0, 0, size.width, size.height);
  const ScreenCapture after = app().waitForScreen("resized", [&](const Framebuffer& fb) {
    const auto g = app().x().geometry(app().window());
    if (!g || g->width != size.width || g->height != size.height) return std::string{"not resized"};
    return screenDifferences(fb, welcome);
  });
  EXPECT_EQ(after.scale, 1);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ResizedWindowE2eTest,
                         ::testing::Values(Size{"Wider", 900, 480}, Size{"Larger", 800, 600},
                                           Size{"WholeScreen", 1024, 768}),
                         [](const ::testing::TestParamInfo<Size>& info) {
                           return std::string{info.param.name};
                         });

TEST_F(WindowE2eTest, CoveredPartIsRedrawnWhenUncovered) {
  const Framebuffer welcome = headlessScreen({});
  app().waitForScreen("before", welcome);
  const auto g = app().x().geometry(app().window());
  ASSERT_TRUE(g.has_value());

  // A window of a colour outside the palette over the middle of the display.
  const XWindow cover = app().x().cover(g->x + 100, g->y + 100, 300, 200, 0x010203);
  const ScreenCapture covered = app().capture();
  EXPECT_NE(covered.error.find("outside the palette"), std::string::npos)
      << "the cover did not show: " << covered.error;
  app().saveCapture("covered", covered);

  app().x().destroyWindow(cover);
  app().waitForScreen("uncovered", welcome);
}

struct ScreenCase {
  const char* name;
  int width;
  int height;
  int scale;
};

void PrintTo(const ScreenCase& c, std::ostream* os) {
  *os << c.name;
}

class WindowScaleE2eTest : public E2eTest, public ::testing::WithParamInterface<ScreenCase> {
 protected:
  bool startInSetUp() const override { return false; }
};

TEST_P(WindowScaleE2eTest, WindowHasTheLargestWholeScaleThatFitsTheScreen) {
  const ScreenCase& c = GetParam();
  ProgramInXvfb::Options options;
  options.screen_width_px = c.width;
  options.screen_height_px = c.height;
  ASSERT_NO_FATAL_FAILURE(start(options));
  const auto g = app().x().geometry(app().window());
  ASSERT_TRUE(g.has_value());
  EXPECT_EQ(g->width, 640 * c.scale);
  EXPECT_EQ(g->height, 480 * c.scale);
  const ScreenCapture shown = app().waitForScreen("welcome", headlessScreen({}));
  EXPECT_EQ(shown.scale, c.scale);
}

INSTANTIATE_TEST_SUITE_P(Screens, WindowScaleE2eTest,
                         ::testing::Values(ScreenCase{"Small", 1024, 768, 1},
                                           ScreenCase{"TwiceWide", 1400, 1000, 2},
                                           ScreenCase{"TwiceTall", 1300, 1500, 2},
                                           ScreenCase{"ThreeTimes", 2000, 1500, 3}),
                         [](const ::testing::TestParamInfo<ScreenCase>& info) {
                           return std::string{info.param.name};
                         });

// Smaller than the display the window would crop the picture: it asks not to be made so.
TEST_F(WindowE2eTest, AsksTheWindowManagerForNoLessThanTheDisplay) {
  const auto minimum = app().x().minimumSize(app().window());
  ASSERT_TRUE(minimum.has_value()) << "the window gives no minimum size";
  EXPECT_EQ(minimum->first, 640);
  EXPECT_EQ(minimum->second, 480);
}

// The window manager gets the picture of the package's icon files.
TEST_F(WindowE2eTest, WindowIconIsTheProgramsIcon) {
  const RgbaIcon icon = app().x().icon(app().window());
  ASSERT_GT(icon.width, 0) << "the window has no icon";
  ASSERT_EQ(icon.width, icon.height);
  const std::vector<std::uint8_t> rgba = iconRgba(icon.width);
  ASSERT_EQ(icon.argb.size() * 4, rgba.size());
  int wrong = 0;
  for (std::size_t i = 0; i < icon.argb.size(); ++i) {
    const std::uint32_t want = std::uint32_t{rgba[4 * i + 3]} << 24 |
                               std::uint32_t{rgba[4 * i]} << 16 |
                               std::uint32_t{rgba[4 * i + 1]} << 8 | rgba[4 * i + 2];
    if (icon.argb[i] != want && wrong++ == 0) {
      ADD_FAILURE() << "icon pixel " << i << " is " << std::hex << icon.argb[i] << ", not " << want;
    }
  }
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace nopeustesti::e2e
