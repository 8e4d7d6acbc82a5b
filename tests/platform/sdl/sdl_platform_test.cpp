#include "platform/sdl/sdl_platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <ostream>
#include <string>
#include <vector>

#include "console/palette.h"

namespace nopeustesti {
namespace {

using namespace std::string_literals;

// SDL's dummy video driver: the real window code with no display behind it. The software
// renderer it gets draws into the window surface, which the tests read back.
class SdlPlatformTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "dummy", 1); }

  void SetUp() override {
    std::string error;
    platform_ = SdlPlatform::create(&error);
    ASSERT_NE(platform_, nullptr) << error;
  }

  void pushKeyDown(SDL_Keycode key, Uint16 modifiers = KMOD_NONE, bool repeat = false) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.windowID = SDL_GetWindowID(platform_->window());
    event.key.state = SDL_PRESSED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.sym = key;
    event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    event.key.keysym.mod = modifiers;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
  }

  void pushText(const char* utf8) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = SDL_GetWindowID(platform_->window());
    std::strncpy(event.text.text, utf8, sizeof event.text.text - 1);
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
  }

  void pushEvent(Uint32 type) {
    SDL_Event event{};
    event.type = type;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
  }

  std::vector<std::string> drainKeys() {
    std::vector<std::string> keys;
    for (std::string key = platform_->nextKey(); !key.empty(); key = platform_->nextKey()) {
      keys.push_back(key);
    }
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
    SDL_Surface* surface = SDL_GetWindowSurface(platform_->window());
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

  std::unique_ptr<SdlPlatform> platform_;
};

TEST_F(SdlPlatformTest, OpensATitledResizableWindowAtTheLargestWholeScale) {
  SDL_Window* window = platform_->window();
  EXPECT_STREQ(SDL_GetWindowTitle(window), "Nopeustesti");
  EXPECT_NE(SDL_GetWindowFlags(window) & SDL_WINDOW_RESIZABLE, 0u);

  const int scale = platform_->initialScale();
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

TEST_F(SdlPlatformTest, RendersAtWholeScalesWithoutWaitingForVsync) {
  SDL_RendererInfo info{};
  ASSERT_EQ(SDL_GetRendererInfo(platform_->renderer(), &info), 0) << SDL_GetError();
  // SDL's software renderer lists vsync among its flags whatever it was asked for, though a
  // window surface update never waits; the hint is what every renderer obeys.
  EXPECT_STREQ(SDL_GetHint(SDL_HINT_RENDER_VSYNC), "0");
  if (!(info.flags & SDL_RENDERER_SOFTWARE)) {
    EXPECT_EQ(info.flags & SDL_RENDERER_PRESENTVSYNC, 0u) << info.name;
  }
  int width = 0;
  int height = 0;
  SDL_RenderGetLogicalSize(platform_->renderer(), &width, &height);
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 480);
  EXPECT_TRUE(SDL_RenderGetIntegerScale(platform_->renderer()));
}

TEST_F(SdlPlatformTest, WindowIsBlackBeforeTheFirstFrame) {
  expectWindowShows(Framebuffer{}, platform_->initialScale(), 0, 0);
}

TEST_F(SdlPlatformTest, ShowPutsEveryPixelOnTheWindowInItsColour) {
  const Framebuffer frame = patternFrame();
  ASSERT_TRUE(platform_->show(frame, ShowWhen::Now));
  expectWindowShows(frame, platform_->initialScale(), 0, 0);
}

TEST_F(SdlPlatformTest, FirstFrameIsDueAtOnce) {
  const Framebuffer frame = patternFrame();
  ASSERT_TRUE(platform_->show(frame, ShowWhen::DuringWork));
  expectWindowShows(frame, platform_->initialScale(), 0, 0);
}

TEST_F(SdlPlatformTest, EveryShownFrameReplacesThePreviousOneCompletely) {
  ASSERT_TRUE(platform_->show(patternFrame(), ShowWhen::Now));
  Framebuffer second;
  second.row(479)[639] = 12;
  second.row(0)[0] = 9;
  ASSERT_TRUE(platform_->show(second, ShowWhen::Now));
  expectWindowShows(second, platform_->initialScale(), 0, 0);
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

class SdlPlatformResizeTest : public SdlPlatformTest,
                              public ::testing::WithParamInterface<ResizeCase> {};

// The last frame is shown again on the resized window, scaled by a whole number and
// letterboxed in black, without the program drawing anything.
TEST_P(SdlPlatformResizeTest, ResizedWindowShowsTheLastFrameLetterboxed) {
  const ResizeCase& c = GetParam();
  const Framebuffer frame = patternFrame();
  ASSERT_TRUE(platform_->show(frame, ShowWhen::Now));
  SDL_SetWindowSize(platform_->window(), c.width, c.height);
  EXPECT_EQ(platform_->nextKey(), "");
  expectWindowShows(frame, c.scale, c.left, c.top);
}

// Whatever the border held before (here: stray light red) each shown frame makes it black.
TEST_P(SdlPlatformResizeTest, EveryFrameShownBlackensTheBorder) {
  const ResizeCase& c = GetParam();
  SDL_SetWindowSize(platform_->window(), c.width, c.height);
  EXPECT_EQ(platform_->nextKey(), "");
  SDL_Surface* surface = SDL_GetWindowSurface(platform_->window());
  ASSERT_NE(surface, nullptr) << SDL_GetError();
  const Rgb stray = kPalette[12];
  SDL_SetClipRect(surface, nullptr);  // the renderer leaves it clipped to the display
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, stray.r, stray.g, stray.b));

  const Framebuffer frame = patternFrame();
  ASSERT_TRUE(platform_->show(frame, ShowWhen::Now));
  expectWindowShows(frame, c.scale, c.left, c.top);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SdlPlatformResizeTest,
                         ::testing::Values(ResizeCase{"Wider", 800, 480, 1, 80, 0},
                                           ResizeCase{"Larger", 800, 600, 1, 80, 60},
                                           ResizeCase{"AlmostTwice", 1279, 959, 1, 319, 239},
                                           ResizeCase{"Twice", 1280, 960, 2, 0, 0},
                                           ResizeCase{"TwiceWithBorders", 1400, 1000, 2, 60, 20}),
                         [](const ::testing::TestParamInfo<ResizeCase>& info) {
                           return std::string{info.param.name};
                         });

TEST_F(SdlPlatformTest, NoKeyGivesTheEmptyText) {
  EXPECT_EQ(platform_->nextKey(), "");
}

TEST_F(SdlPlatformTest, KeysWithoutACharacterComeFromKeyPresses) {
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
TEST_F(SdlPlatformTest, TypedCharacterIsQueuedOnce) {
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
TEST_F(SdlPlatformTest, KeyPressWhoseTextNeverCameGivesItsOwnCharacter) {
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
TEST_F(SdlPlatformTest, KeyPressTakenByTheWaitIsNotTypedTwice) {
  pushKeyDown(SDLK_k);
  pushText("k");
  platform_->waitForInput();
  EXPECT_EQ(drainKeys(), std::vector<std::string>{"k"});

  pushKeyDown(SDLK_e);
  platform_->waitForInput();
  EXPECT_EQ(drainKeys(), std::vector<std::string>{"e"});
}

TEST_F(SdlPlatformTest, WindowCannotBeMadeSmallerThanTheDisplay) {
  int min_width = 0;
  int min_height = 0;
  SDL_GetWindowMinimumSize(platform_->window(), &min_width, &min_height);
  EXPECT_EQ(min_width, 640);
  EXPECT_EQ(min_height, 480);
  SDL_SetWindowSize(platform_->window(), 320, 200);
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(platform_->window(), &width, &height);
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 480);
}

TEST_F(SdlPlatformTest, TextInputGivesOneKeyPerCharacter) {
  pushText("K\xc3\xb6\xe2\x82\xac!");  // "Kö€!": the euro sign has no byte
  EXPECT_EQ(drainKeys(), (std::vector<std::string>{"K", "\x94", "!"}));
}

TEST_F(SdlPlatformTest, HeldKeyRepeats) {
  pushKeyDown(SDLK_DOWN);
  pushKeyDown(SDLK_DOWN, KMOD_NONE, true);
  pushKeyDown(SDLK_DOWN, KMOD_NONE, true);
  pushText("x");
  pushText("x");
  EXPECT_EQ(drainKeys(), (std::vector<std::string>{"\0P"s, "\0P"s, "\0P"s, "x", "x"}));
}

TEST_F(SdlPlatformTest, KeysComeInTheOrderTypedAndDropBeyondTheQueue) {
  const std::size_t typed = SdlPlatform::kKeyQueueCapacity + 20;
  std::vector<std::string> expected;
  for (std::size_t i = 0; i < typed; ++i) {
    const std::string text(1, static_cast<char>('a' + i % 26));
    pushText(text.c_str());
    if (i < SdlPlatform::kKeyQueueCapacity) expected.push_back(text);
  }
  EXPECT_EQ(drainKeys(), expected);
  // The queue works on after an overflow, and the ring wraps around.
  pushKeyDown(SDLK_UP);
  pushText("z");
  EXPECT_EQ(drainKeys(), (std::vector<std::string>{"\0H"s, "z"}));
}

TEST_F(SdlPlatformTest, AltEnterTogglesFullScreenAndIsNoKey) {
  SDL_Window* window = platform_->window();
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

TEST_F(SdlPlatformTest, ClosingTheWindowRequestsQuit) {
  EXPECT_FALSE(platform_->quitRequested());
  pushEvent(SDL_QUIT);
  platform_->nextKey();
  EXPECT_TRUE(platform_->quitRequested());
}

TEST_F(SdlPlatformTest, KeysTypedBeforeTheCloseStayQueued) {
  pushText("1");
  pushEvent(SDL_QUIT);
  EXPECT_EQ(platform_->nextKey(), "1");
  EXPECT_TRUE(platform_->quitRequested());
}

// The wait takes an event off SDL's queue; it must reach the program all the same.
TEST_F(SdlPlatformTest, WaitForInputKeepsTheEventItWokeOn) {
  pushKeyDown(SDLK_ESCAPE);
  platform_->waitForInput();
  EXPECT_EQ(platform_->nextKey(), "\x1b");

  pushText("e");
  platform_->waitForInput();
  EXPECT_EQ(platform_->nextKey(), "e");

  pushEvent(SDL_QUIT);
  platform_->waitForInput();
  EXPECT_TRUE(platform_->quitRequested());
}

int secondsOfDay(const std::tm& t) {
  return (t.tm_hour * 60 + t.tm_min) * 60 + t.tm_sec;
}

TEST_F(SdlPlatformTest, TimeOfDayIsTheLocalTime) {
  const std::time_t before = std::time(nullptr);
  const TimeOfDay reading = platform_->timeOfDay();
  const std::time_t after = std::time(nullptr);

  EXPECT_GE(reading.hundredths, 0);
  EXPECT_LE(reading.hundredths, 99);
  const int read = (reading.hours * 60 + reading.minutes) * 60 + reading.seconds;
  std::tm local_before{};
  std::tm local_after{};
  localtime_r(&before, &local_before);
  localtime_r(&after, &local_after);
  const int from = secondsOfDay(local_before);
  const int to = secondsOfDay(local_after);
  if (from <= to) {
    EXPECT_GE(read, from);
    EXPECT_LE(read, to);
  } else {  // midnight passed
    EXPECT_TRUE(read >= from || read <= to) << read;
  }
}

TEST_F(SdlPlatformTest, TimeOfDayFollowsTheTimeZone) {
  const char* saved = std::getenv("TZ");
  const std::string saved_tz = saved ? saved : "";
  setenv("TZ", "UTC", 1);
  tzset();
  const TimeOfDay utc = platform_->timeOfDay();
  setenv("TZ", "XST-05:30", 1);  // five and a half hours east of UTC
  tzset();
  const TimeOfDay east = platform_->timeOfDay();
  if (saved) {
    setenv("TZ", saved_tz.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();

  const int utc_minutes = utc.hours * 60 + utc.minutes;
  const int east_minutes = east.hours * 60 + east.minutes;
  const int difference = ((east_minutes - utc_minutes) % 1440 + 1440) % 1440;
  // 330 minutes, or 331 if a minute turned between the readings.
  EXPECT_TRUE(difference == 330 || difference == 331) << difference;
}

}  // namespace
}  // namespace nopeustesti
