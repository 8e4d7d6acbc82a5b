#include "platform/sdl/sdl_window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "console/palette.h"
#include "platform/monotonic_clock.h"
#include "platform/sdl/input_mailbox.h"
#include "pushed_events.h"

namespace nopeustesti {
namespace {

using namespace std::string_literals;
using sdl_events::pushEvent;

// How long a test lets the window wait for events; those it waits for are queued already.
constexpr int kWaitMs = 16;

const char* rendererName(WindowRenderer renderer) {
  return renderer == WindowRenderer::Surface ? "Surface" : "Gl";
}

// The window, or null with SDL's reason told as the test's failure.
std::unique_ptr<SdlWindow> openedWindow(SdlWindow::FirstFrame first_frame,
                                        WindowRenderer renderer = WindowRenderer::Surface) {
  Result<std::unique_ptr<SdlWindow>> window = SdlWindow::create(first_frame, renderer);
  if (!window) {
    ADD_FAILURE() << window.message();
    return nullptr;
  }
  return std::move(*window);
}

// SDL's dummy video driver: the real window code with no display behind it. Both ways of
// drawing end in the window surface, which the tests read back: the surface way writes it
// itself, and the renderer the Gl way gets there is SDL's software one, which draws into it.
// The keys go into a mailbox as the program's would, read here on the same thread.
class SdlWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "dummy", 1); }

  void SetUp() override {
    window_ = openedWindow(SdlWindow::FirstFrame::Black, rendererUnderTest());
    ASSERT_NE(window_, nullptr);
    ASSERT_EQ(window_->rendererInUse(), rendererUnderTest());
  }

  // The default, the program's own.
  virtual WindowRenderer rendererUnderTest() const { return WindowRenderer::Surface; }

  void pushKeyDown(SDL_Keycode key, Uint16 modifiers = KMOD_NONE, bool repeat = false) {
    sdl_events::pushKeyDown(window_->window(), key, modifiers, repeat);
  }
  void pushText(const char* utf8) { sdl_events::pushText(window_->window(), utf8); }

  // The window takes in what SDL holds; then the oldest key waiting for the program.
  std::string nextKey() {
    window_->takeEvents(input_);
    return input_.takeKey();
  }

  std::vector<std::string> drainKeys() {
    std::vector<std::string> keys;
    for (std::string key = nextKey(); !key.empty(); key = nextKey()) keys.push_back(key);
    return keys;
  }

  // The colour numbers of what the window shows, where the window has the display at the given
  // scale and offset; fails on a pixel that is no palette colour.
  struct WindowPixels {
    int width = 0;
    int height = 0;
    std::vector<int> colours;  // -1 for a colour outside the palette
    int at(int x, int y) const { return colours[static_cast<std::size_t>(y) * width + x]; }
  };

  WindowPixels readWindow() {
    WindowPixels result;
    SDL_Surface* surface = SDL_GetWindowSurface(window_->window());
    if (!surface) {
      ADD_FAILURE() << "no window surface: " << SDL_GetError();
      return result;
    }
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!converted) {
      ADD_FAILURE() << "cannot convert the window surface: " << SDL_GetError();
      return result;
    }
    result.width = converted->w;
    result.height = converted->h;
    result.colours.resize(static_cast<std::size_t>(result.width) * result.height);
    for (int y = 0; y < converted->h; ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(
          static_cast<const char*>(converted->pixels) + y * converted->pitch);
      for (int x = 0; x < converted->w; ++x) {
        int colour = -1;
        for (int c = 0; c < 16; ++c) {
          if ((row[x] & 0xFFFFFFu) == (argb(kPalette[c]) & 0xFFFFFFu)) colour = c;
        }
        result.colours[static_cast<std::size_t>(y) * result.width + x] = colour;
      }
    }
    SDL_FreeSurface(converted);
    return result;
  }

  // Every colour at every position, with no run of equal neighbours longer than a few pixels,
  // so that a shifted, filtered or mis-scaled copy differs.
  static Framebuffer patternFrame() {
    Framebuffer frame;
    for (int y = 0; y < kScreenHeightPx; ++y) {
      for (int x = 0; x < kScreenWidthPx; ++x) {
        frame.row(y)[x] = static_cast<std::uint8_t>((x * 7 + y * 3 + x / 16 + y / 5) % 16);
      }
    }
    return frame;
  }

  // Checks that the window shows frame at scale with its top-left at (left, top), black around.
  void expectWindowShows(const Framebuffer& frame, int scale, int left, int top) {
    const WindowPixels window = readWindow();
    ASSERT_FALSE(window.colours.empty());
    int mismatches = 0;
    for (int y = 0; y < window.height && mismatches < 10; ++y) {
      for (int x = 0; x < window.width && mismatches < 10; ++x) {
        const int fx = x - left;
        const int fy = y - top;
        const bool inside =
            fx >= 0 && fy >= 0 && fx < kScreenWidthPx * scale && fy < kScreenHeightPx * scale;
        const int expected = inside ? frame.at(fx / scale, fy / scale) : 0;
        if (window.at(x, y) != expected) {
          ++mismatches;
          ADD_FAILURE() << "window pixel (" << x << ", " << y << ") is colour " << window.at(x, y)
                        << ", expected " << expected;
        }
      }
    }
  }

  std::unique_ptr<SdlWindow> window_;
  InputMailbox input_;
};

// What each way of drawing must show alike.
class SdlWindowOnEachRendererTest : public SdlWindowTest,
                                    public ::testing::WithParamInterface<WindowRenderer> {
 protected:
  WindowRenderer rendererUnderTest() const override { return GetParam(); }
};

class SdlWindowGlTest : public SdlWindowTest {
 protected:
  WindowRenderer rendererUnderTest() const override { return WindowRenderer::Gl; }
};

TEST_P(SdlWindowOnEachRendererTest, OpensATitledResizableWindowAtTheLargestWholeScale) {
  SDL_Window* window = window_->window();
  EXPECT_STREQ(SDL_GetWindowTitle(window), "Nopeustesti");
  EXPECT_NE(SDL_GetWindowFlags(window) & SDL_WINDOW_RESIZABLE, 0u);

  const int scale = window_->initialScale();
  SDL_Rect usable{};
  ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0) << SDL_GetError();
  ASSERT_GE(scale, 1);
  EXPECT_LE(640 * scale, std::max(usable.w, 640));
  EXPECT_LE(480 * scale, std::max(usable.h, 480));
  EXPECT_TRUE(640 * (scale + 1) > usable.w || 480 * (scale + 1) > usable.h)
      << "scale " << scale << " + 1 still fits " << usable.w << " x " << usable.h;

  int width = 0;
  int height = 0;
  SDL_GetWindowSize(window, &width, &height);
  EXPECT_EQ(width, 640 * scale);
  EXPECT_EQ(height, 480 * scale);
}

TEST_F(SdlWindowGlTest, RendersAtWholeScalesWithoutWaitingForVsync) {
  SDL_RendererInfo info{};
  ASSERT_EQ(SDL_GetRendererInfo(window_->renderer(), &info), 0) << SDL_GetError();
  // SDL's software renderer lists vsync among its flags whatever it was asked for, though a
  // window surface update never waits; the hint is what every renderer obeys.
  EXPECT_STREQ(SDL_GetHint(SDL_HINT_RENDER_VSYNC), "0");
  if (!(info.flags & SDL_RENDERER_SOFTWARE)) {
    EXPECT_EQ(info.flags & SDL_RENDERER_PRESENTVSYNC, 0u) << info.name;
  }
  int width = 0;
  int height = 0;
  SDL_RenderGetLogicalSize(window_->renderer(), &width, &height);
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 480);
  EXPECT_TRUE(SDL_RenderGetIntegerScale(window_->renderer()));
}

TEST_P(SdlWindowOnEachRendererTest, WindowIsBlackBeforeTheFirstFrame) {
  expectWindowShows(Framebuffer{}, window_->initialScale(), 0, 0);
}

TEST_P(SdlWindowOnEachRendererTest, ShowPutsEveryPixelOnTheWindowInItsColour) {
  const Framebuffer frame = patternFrame();
  ASSERT_TRUE(window_->show(frame));
  expectWindowShows(frame, window_->initialScale(), 0, 0);
}

// The window's thread hands over the program's first frame without waiting for a refresh.
TEST_P(SdlWindowOnEachRendererTest, FirstFrameIsDueAtOnce) {
  EXPECT_EQ(window_->framePacer().nsUntilDue(monotonicNs()), 0u);
  const Framebuffer frame = patternFrame();
  ASSERT_TRUE(window_->show(frame));
  expectWindowShows(frame, window_->initialScale(), 0, 0);
}

TEST_P(SdlWindowOnEachRendererTest, EveryShownFrameReplacesThePreviousOneCompletely) {
  ASSERT_TRUE(window_->show(patternFrame()));
  Framebuffer second;
  second.row(479)[639] = 12;
  second.row(0)[0] = 9;
  ASSERT_TRUE(window_->show(second));
  expectWindowShows(second, window_->initialScale(), 0, 0);
}

struct ResizeCase {
  const char* name;
  int width;
  int height;
  int scale;
  int left;
  int top;
};

void PrintTo(const ResizeCase& c, std::ostream* os) {
  *os << c.name;
}

class SdlWindowResizeTest
    : public SdlWindowTest,
      public ::testing::WithParamInterface<std::tuple<WindowRenderer, ResizeCase>> {
 protected:
  WindowRenderer rendererUnderTest() const override { return std::get<0>(GetParam()); }
  const ResizeCase& resizeCase() const { return std::get<1>(GetParam()); }
};

class SdlWindowGlResizeTest : public SdlWindowTest,
                              public ::testing::WithParamInterface<ResizeCase> {
 protected:
  WindowRenderer rendererUnderTest() const override { return WindowRenderer::Gl; }
};

class SdlWindowSurfaceResizeTest : public SdlWindowTest,
                                   public ::testing::WithParamInterface<ResizeCase> {};

// The last frame is shown again on the resized window, scaled by a whole number and
// letterboxed in black, without the program drawing anything.
TEST_P(SdlWindowResizeTest, ResizedWindowShowsTheLastFrameLetterboxed) {
  const ResizeCase& c = resizeCase();
  const Framebuffer frame = patternFrame();
  ASSERT_TRUE(window_->show(frame));
  SDL_SetWindowSize(window_->window(), c.width, c.height);
  EXPECT_EQ(nextKey(), "");
  expectWindowShows(frame, c.scale, c.left, c.top);
}

// A frame that changes only part of the last one: the corners, single pixels at the edges of
// cells and text rows, a cell, a bar across; then everything back.
TEST_P(SdlWindowResizeTest, PartsChangedByLaterFramesReachTheResizedWindow) {
  const ResizeCase& c = resizeCase();
  Framebuffer frame = patternFrame();
  ASSERT_TRUE(window_->show(frame));
  SDL_SetWindowSize(window_->window(), c.width, c.height);
  EXPECT_EQ(nextKey(), "");

  struct Change {
    const char* what;
    int x, y, width, height;
  };
  const Change changes[] = {
      {"top-left pixel", 0, 0, 1, 1},
      {"bottom-right pixel", 639, 479, 1, 1},
      {"last pixel of a cell", 15, 31, 1, 1},
      {"first pixel of a row", 16, 32, 1, 1},
      {"a cell", 320, 240, 8, 16},
      {"a bar across", 0, 200, 640, 3},
      {"a column down", 7, 0, 1, 480},
  };
  for (const Change& change : changes) {
    for (int y = change.y; y < change.y + change.height; ++y) {
      for (int x = change.x; x < change.x + change.width; ++x) {
        frame.row(y)[x] = static_cast<std::uint8_t>((frame.at(x, y) + 5) % 16);
      }
    }
    ASSERT_TRUE(window_->show(frame)) << change.what;
    SCOPED_TRACE(change.what);
    expectWindowShows(frame, c.scale, c.left, c.top);
  }
  const Framebuffer back = patternFrame();
  ASSERT_TRUE(window_->show(back));
  expectWindowShows(back, c.scale, c.left, c.top);
}

// Whatever the border held before (here: stray light red) each shown frame makes it black: a
// renderer's picture outside what it draws is undefined after a present.
TEST_P(SdlWindowGlResizeTest, EveryFrameShownBlackensTheBorder) {
  const ResizeCase& c = GetParam();
  SDL_SetWindowSize(window_->window(), c.width, c.height);
  EXPECT_EQ(nextKey(), "");
  SDL_Surface* surface = SDL_GetWindowSurface(window_->window());
  ASSERT_NE(surface, nullptr) << SDL_GetError();
  const Rgb stray = kPalette[12];
  SDL_SetClipRect(surface, nullptr);  // the renderer leaves it clipped to the display
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, stray.r, stray.g, stray.b));

  const Framebuffer frame = patternFrame();
  ASSERT_TRUE(window_->show(frame));
  expectWindowShows(frame, c.scale, c.left, c.top);
}

// A window framebuffer holds what was drawn into it, so the surface way draws the border only
// into a surface SDL made anew. After a resize SDL may put the new surface where the old one
// was; the border is black all the same, whatever the new one held (here: stray light red,
// written before the window took in the resize).
TEST_P(SdlWindowSurfaceResizeTest, NewSurfaceAfterAResizeGetsABlackBorder) {
  const ResizeCase& c = GetParam();
  const Framebuffer frame = patternFrame();
  ASSERT_TRUE(window_->show(frame));
  SDL_SetWindowSize(window_->window(), c.width, c.height);
  SDL_Surface* surface = SDL_GetWindowSurface(window_->window());
  ASSERT_NE(surface, nullptr) << SDL_GetError();
  ASSERT_EQ(surface->w, c.width);
  const Rgb stray = kPalette[12];
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, stray.r, stray.g, stray.b));
  EXPECT_EQ(nextKey(), "");
  expectWindowShows(frame, c.scale, c.left, c.top);
}

const auto kResizeCases = ::testing::Values(
    ResizeCase{"Wider", 800, 480, 1, 80, 0}, ResizeCase{"Larger", 800, 600, 1, 80, 60},
    ResizeCase{"AlmostTwice", 1279, 959, 1, 319, 239}, ResizeCase{"Twice", 1280, 960, 2, 0, 0},
    ResizeCase{"TwiceWithBorders", 1400, 1000, 2, 60, 20},
    ResizeCase{"FourTimesWithBorders", 2600, 1930, 4, 20, 5});

std::string resizeCaseName(const ::testing::TestParamInfo<ResizeCase>& info) {
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, SdlWindowResizeTest,
    ::testing::Combine(::testing::Values(WindowRenderer::Surface, WindowRenderer::Gl),
                       kResizeCases),
    [](const ::testing::TestParamInfo<std::tuple<WindowRenderer, ResizeCase>>& info) {
      return std::string{rendererName(std::get<0>(info.param))} + std::get<1>(info.param).name;
    });
INSTANTIATE_TEST_SUITE_P(Sizes, SdlWindowGlResizeTest, kResizeCases, resizeCaseName);
INSTANTIATE_TEST_SUITE_P(Sizes, SdlWindowSurfaceResizeTest, kResizeCases, resizeCaseName);

// A new window's surface holds whatever the window system gave it (here: stray light red):
// the program's first frame covers all of it, also where that frame is as black as the last.
TEST_F(SdlWindowTest, FirstFrameCoversAllOfANewSurface) {
  window_.reset();
  window_ = openedWindow(SdlWindow::FirstFrame::FromProgram);
  ASSERT_NE(window_, nullptr);
  SDL_Surface* surface = SDL_GetWindowSurface(window_->window());
  ASSERT_NE(surface, nullptr) << SDL_GetError();
  const Rgb stray = kPalette[12];
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, stray.r, stray.g, stray.b));
  Framebuffer frame;
  frame.row(10)[10] = 14;
  ASSERT_TRUE(window_->show(frame));
  expectWindowShows(frame, window_->initialScale(), 0, 0);
}

// The program's own way needs no renderer, and keeps SDL from making one behind the surface.
TEST_F(SdlWindowTest, DrawsOnTheWindowSurfaceWithoutARenderer) {
  EXPECT_EQ(window_->rendererInUse(), WindowRenderer::Surface);
  EXPECT_EQ(window_->renderer(), nullptr);
  EXPECT_STREQ(SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION), "0");
}

TEST_F(SdlWindowTest, NoKeyGivesTheEmptyText) {
  EXPECT_EQ(nextKey(), "");
}

TEST_F(SdlWindowTest, KeysWithoutACharacterComeFromKeyPresses) {
  pushKeyDown(SDLK_DOWN);
  pushKeyDown(SDLK_UP);
  pushKeyDown(SDLK_RETURN);
  pushKeyDown(SDLK_ESCAPE);
  pushKeyDown(SDLK_BACKSPACE);
  pushKeyDown(SDLK_KP_2);  // NumLock off
  pushKeyDown(SDLK_F1);
  EXPECT_EQ(drainKeys(),
            (std::vector<std::string>{"\0P"s, "\0H"s, "\r"s, "\x1b"s, "\b"s, "\0P"s, "\0;"s}));
}

// SDL reports a typed character twice, as a key press and as text input.
TEST_F(SdlWindowTest, TypedCharacterIsQueuedOnce) {
  pushKeyDown(SDLK_k);
  pushText("k");
  pushKeyDown(SDLK_KP_8, KMOD_NUM);
  pushText("8");
  pushKeyDown(SDLK_a);
  pushText("\xc3\xa4");  // the Finnish layout's key right of L
  EXPECT_EQ(drainKeys(), (std::vector<std::string>{"k", "8", "\x84"}));
}

// An X input method composing a dead key drops the next key's character when the two do not
// combine ("¨" then "k"), but SDL still reports the key press: that key must not be lost.
TEST_F(SdlWindowTest, KeyPressWhoseTextNeverCameGivesItsOwnCharacter) {
  pushKeyDown(SDLK_k);  // after "¨": no text
  pushKeyDown(SDLK_a);  // after "´": combined
  pushText("\xc3\xa1");
  pushKeyDown(SDLK_1);
  pushKeyDown(SDLK_e, KMOD_LSHIFT);
  pushKeyDown(SDLK_k, KMOD_CAPS);
  pushKeyDown(SDLK_k, KMOD_LCTRL);   // types nothing, and is no key of the program
  pushKeyDown(SDLK_e, KMOD_LSHIFT);  // after "¨": "Ë", which the code page lacks
  pushText("\xc3\x8b");
  pushKeyDown(SDLK_e, KMOD_MODE);  // AltGr: "€", which the code page lacks, and no letter
  pushText("\xe2\x82\xac");
  pushKeyDown(SDLK_DOWN);
  pushKeyDown(SDLK_e);  // the last one, with nothing behind it in the queue
  EXPECT_EQ(drainKeys(), (std::vector<std::string>{"k", "\xa0", "1", "E", "K", "E", "\0P"s, "e"}));
}

// The wait may take a key press off SDL's queue and leave its text there: the character still
// arrives once.
TEST_F(SdlWindowTest, KeyPressTakenByTheWaitIsNotTypedTwice) {
  pushKeyDown(SDLK_k);
  pushText("k");
  window_->takeEvents(input_, kWaitMs);
  EXPECT_EQ(drainKeys(), std::vector<std::string>{"k"});

  pushKeyDown(SDLK_e);
  window_->takeEvents(input_, kWaitMs);
  EXPECT_EQ(drainKeys(), std::vector<std::string>{"e"});
}

TEST_P(SdlWindowOnEachRendererTest, WindowCannotBeMadeSmallerThanTheDisplay) {
  int min_width = 0;
  int min_height = 0;
  SDL_GetWindowMinimumSize(window_->window(), &min_width, &min_height);
  EXPECT_EQ(min_width, 640);
  EXPECT_EQ(min_height, 480);
  SDL_SetWindowSize(window_->window(), 320, 200);
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(window_->window(), &width, &height);
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 480);
}

TEST_F(SdlWindowTest, TextInputGivesOneKeyPerCharacter) {
  pushText("K\xc3\xb6\xe2\x82\xac!");  // "Kö€!": the euro sign has no byte
  EXPECT_EQ(drainKeys(), (std::vector<std::string>{"K", "\x94", "!"}));
}

TEST_F(SdlWindowTest, HeldKeyRepeats) {
  pushKeyDown(SDLK_DOWN);
  pushKeyDown(SDLK_DOWN, KMOD_NONE, true);
  pushKeyDown(SDLK_DOWN, KMOD_NONE, true);
  pushText("x");
  pushText("x");
  EXPECT_EQ(drainKeys(), (std::vector<std::string>{"\0P"s, "\0P"s, "\0P"s, "x", "x"}));
}

TEST_F(SdlWindowTest, KeysComeInTheOrderTypedAndDropBeyondTheQueue) {
  const std::size_t typed = InputMailbox::kCapacity + 20;
  std::vector<std::string> expected;
  for (std::size_t i = 0; i < typed; ++i) {
    const std::string text(1, static_cast<char>('a' + i % 26));
    pushText(text.c_str());
    if (i < InputMailbox::kCapacity) expected.push_back(text);
  }
  EXPECT_EQ(drainKeys(), expected);
  // The queue works on after an overflow, and the ring wraps around.
  pushKeyDown(SDLK_UP);
  pushText("z");
  EXPECT_EQ(drainKeys(), (std::vector<std::string>{"\0H"s, "z"}));
}

TEST_P(SdlWindowOnEachRendererTest, AltEnterTogglesFullScreenAndIsNoKey) {
  SDL_Window* window = window_->window();
  const Uint32 desktop = SDL_WINDOW_FULLSCREEN_DESKTOP;
  ASSERT_NE(SDL_GetWindowFlags(window) & desktop, desktop);

  pushKeyDown(SDLK_RETURN, KMOD_LALT);
  EXPECT_EQ(drainKeys(), std::vector<std::string>{});
  EXPECT_EQ(SDL_GetWindowFlags(window) & desktop, desktop);

  // Holding the keys down does not flicker between the two.
  pushKeyDown(SDLK_RETURN, KMOD_LALT, true);
  EXPECT_EQ(drainKeys(), std::vector<std::string>{});
  EXPECT_EQ(SDL_GetWindowFlags(window) & desktop, desktop);

  pushKeyDown(SDLK_RETURN, KMOD_RALT);
  pushKeyDown(SDLK_RETURN);
  EXPECT_EQ(drainKeys(), std::vector<std::string>{"\r"});
  EXPECT_EQ(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN, 0u);
}

// The dummy driver's desktop is 1024 x 768: full screen puts the last frame in its middle.
TEST_P(SdlWindowOnEachRendererTest, FullScreenShowsTheLastFrameCentredInBlack) {
#ifdef _WIN32
  GTEST_SKIP() << "the Windows build of SDL's dummy driver keeps the window's size in full "
                  "screen";
#endif
  const Framebuffer frame = patternFrame();
  ASSERT_TRUE(window_->show(frame));
  pushKeyDown(SDLK_RETURN, KMOD_LALT);
  EXPECT_EQ(drainKeys(), std::vector<std::string>{});
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(window_->window(), &width, &height);
  ASSERT_EQ(width, 1024);
  ASSERT_EQ(height, 768);
  expectWindowShows(frame, 1, 192, 144);

  pushKeyDown(SDLK_RETURN, KMOD_LALT);
  EXPECT_EQ(drainKeys(), std::vector<std::string>{});
  SDL_GetWindowSize(window_->window(), &width, &height);
  ASSERT_EQ(width, 640);
  ASSERT_EQ(height, 480);
  expectWindowShows(frame, 1, 0, 0);
}

TEST_F(SdlWindowTest, ClosingTheWindowRequestsQuit) {
  EXPECT_FALSE(input_.quitRequested());
  pushEvent(SDL_QUIT);
  nextKey();
  EXPECT_TRUE(input_.quitRequested());
}

TEST_F(SdlWindowTest, KeysTypedBeforeTheCloseStayQueued) {
  pushText("1");
  pushEvent(SDL_QUIT);
  EXPECT_EQ(nextKey(), "1");
  EXPECT_TRUE(input_.quitRequested());
}

// The wait takes an event off SDL's queue; it must reach the program all the same.
TEST_F(SdlWindowTest, WaitForEventsKeepsTheEventItWokeOn) {
  pushKeyDown(SDLK_ESCAPE);
  window_->takeEvents(input_, kWaitMs);
  EXPECT_EQ(input_.takeKey(), "\x1b");

  pushText("e");
  window_->takeEvents(input_, kWaitMs);
  EXPECT_EQ(input_.takeKey(), "e");

  pushEvent(SDL_QUIT);
  window_->takeEvents(input_, kWaitMs);
  EXPECT_TRUE(input_.quitRequested());
}

INSTANTIATE_TEST_SUITE_P(Renderers, SdlWindowOnEachRendererTest,
                         ::testing::Values(WindowRenderer::Surface, WindowRenderer::Gl),
                         [](const ::testing::TestParamInfo<WindowRenderer>& info) {
                           return std::string{rendererName(info.param)};
                         });

}  // namespace
}  // namespace nopeustesti
