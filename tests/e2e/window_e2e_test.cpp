#include <cstdint>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "console/app_icon.h"
#include "e2e/program_in_xvfb.h"

namespace nopeustesti::e2e {
namespace {

class WindowE2eTest : public E2eTest {};

// The ways the window draws, as --renderer names them: the program's own first.
const auto kRenderers = ::testing::Values(std::string{"surface"}, std::string{"gl"});

// The program's own way is what it does without the option.
ProgramInXvfb::Options drawingWith(const std::string& renderer,
                                   ProgramInXvfb::Options options = {}) {
  if (renderer != "surface") options.arguments.push_back("--renderer=" + renderer);
  return options;
}

std::string capitalised(std::string name) {
  name[0] = static_cast<char>(name[0] - 'a' + 'A');
  return name;
}

// A test of the window on each way it draws.
class WindowOnEachRendererE2eTest : public E2eTest,
                                    public ::testing::WithParamInterface<std::string> {
 protected:
  bool startInSetUp() const override { return false; }
  void SetUp() override { start(drawingWith(GetParam())); }
};

struct Size {
  const char* name;
  int width;
  int height;
};

void PrintTo(const Size& c, std::ostream* os) {
  *os << c.name;
}

class ResizedWindowE2eTest : public E2eTest,
                             public ::testing::WithParamInterface<std::tuple<std::string, Size>> {
 protected:
  bool startInSetUp() const override { return false; }
  void SetUp() override { start(drawingWith(std::get<0>(GetParam()))); }
};

// The program draws nothing new after a resize: the window shows the last frame again itself,
// centred at a whole-number scale with black around it (the capture checks the border).
TEST_P(ResizedWindowE2eTest, ShowsTheLastFrameCentredInBlack) {
  const Size& size = std::get<1>(GetParam());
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
                         ::testing::Combine(kRenderers,
                                            ::testing::Values(Size{"Wider", 900, 480},
                                                              Size{"Larger", 800, 600},
                                                              Size{"WholeScreen", 1024, 768})),
                         [](const ::testing::TestParamInfo<std::tuple<std::string, Size>>& info) {
                           return capitalised(std::get<0>(info.param)) +
                                  std::get<1>(info.param).name;
                         });

// Alt+Enter asks the window manager for full screen. Xvfb has none, so the test does what one
// does: it gives the window the whole screen, and SDL puts its size back on the way out. The
// display stands in the middle of the screen, in black, and in the window as before after.
TEST_P(WindowOnEachRendererE2eTest, FullScreenShowsTheDisplayCentredInBlack) {
  const Framebuffer welcome = headlessScreen({});
  app().waitForScreen("windowed", welcome);
  const int width = app().x().screenWidth();
  const int height = app().x().screenHeight();
  app().x().pressKey("Return", {"Alt_L"});
  app().x().moveResize(app().window(), 0, 0, width, height);
  const auto sized = [&](int w, int h) {
    return [&, w, h](const Framebuffer& fb) {
      const auto g = app().x().geometry(app().window());
      if (!g || g->width != w || g->height != h) return std::string{"not resized"};
      return screenDifferences(fb, welcome);
    };
  };
  const ScreenCapture full = app().waitForScreen("full-screen", sized(width, height));
  EXPECT_EQ(full.scale, 1);

  app().x().pressKey("Return", {"Alt_L"});
  const ScreenCapture back = app().waitForScreen("windowed-again", sized(640, 480));
  EXPECT_EQ(back.scale, 1);
}

INSTANTIATE_TEST_SUITE_P(Renderers, WindowOnEachRendererE2eTest, kRenderers,
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           return capitalised(info.param);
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

class WindowScaleE2eTest
    : public E2eTest,
      public ::testing::WithParamInterface<std::tuple<std::string, ScreenCase>> {
 protected:
  bool startInSetUp() const override { return false; }
};

TEST_P(WindowScaleE2eTest, WindowHasTheLargestWholeScaleThatFitsTheScreen) {
  const ScreenCase& c = std::get<1>(GetParam());
  ProgramInXvfb::Options options;
  options.screen_width_px = c.width;
  options.screen_height_px = c.height;
  ASSERT_NO_FATAL_FAILURE(start(drawingWith(std::get<0>(GetParam()), options)));
  const auto g = app().x().geometry(app().window());
  ASSERT_TRUE(g.has_value());
  EXPECT_EQ(g->width, 640 * c.scale);
  EXPECT_EQ(g->height, 480 * c.scale);
  const ScreenCapture shown = app().waitForScreen("welcome", headlessScreen({}));
  EXPECT_EQ(shown.scale, c.scale);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, WindowScaleE2eTest,
    ::testing::Combine(kRenderers, ::testing::Values(ScreenCase{"Small", 1024, 768, 1},
                                                     ScreenCase{"TwiceWide", 1400, 1000, 2},
                                                     ScreenCase{"TwiceTall", 1300, 1500, 2},
                                                     ScreenCase{"ThreeTimes", 2000, 1500, 3},
                                                     ScreenCase{"FourTimes", 3840, 2160, 4})),
    [](const ::testing::TestParamInfo<std::tuple<std::string, ScreenCase>>& info) {
      return capitalised(std::get<0>(info.param)) + std::get<1>(info.param).name;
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
