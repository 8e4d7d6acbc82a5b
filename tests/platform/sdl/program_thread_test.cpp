#include "platform/sdl/program_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/palette.h"
#include "platform/sdl/sdl_window.h"
#include "pushed_events.h"

namespace nopeustesti {
namespace {

using namespace std::string_literals;

// The program on its own thread, the window served on the test's, on SDL's dummy video driver.
class ProgramThreadTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "dummy", 1); }

  void SetUp() override {
    Result<std::unique_ptr<SdlWindow>> window =
        SdlWindow::create(SdlWindow::FirstFrame::FromProgram);
    ASSERT_TRUE(window.ok()) << window.message();
    window_ = std::move(*window);
  }

  void pushKeyDown(SDL_Keycode key) { sdl_events::pushKeyDown(window_->window(), key); }
  void pushText(const char* utf8) { sdl_events::pushText(window_->window(), utf8); }
  void pushQuit() { sdl_events::pushEvent(SDL_QUIT); }

  // Whether every pixel of the window has the palette colour.
  bool windowIsAll(int colour) {
    SDL_Surface* surface = SDL_GetWindowSurface(window_->window());
    if (!surface) return false;
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!converted) return false;
    const std::uint32_t wanted = argb(kPalette[colour]) & 0xFFFFFFu;
    bool all = true;
    for (int y = 0; y < converted->h && all; ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(
          static_cast<const char*>(converted->pixels) + y * converted->pitch);
      for (int x = 0; x < converted->w && all; ++x) all = (row[x] & 0xFFFFFFu) == wanted;
    }
    SDL_FreeSurface(converted);
    return all;
  }

  std::unique_ptr<SdlWindow> window_;
};

// Only against a hang: closes the window after half a minute, so that a test waiting for
// something that never comes ends and fails on what it counted, not on the time.
class GiveUpLater {
 public:
  GiveUpLater() {
    started_ = SDL_InitSubSystem(SDL_INIT_TIMER) == 0;
    EXPECT_TRUE(started_) << SDL_GetError();
    if (started_) timer_ = SDL_AddTimer(30'000, &GiveUpLater::close, nullptr);
  }
  ~GiveUpLater() {
    if (!started_) return;
    SDL_RemoveTimer(timer_);
    SDL_QuitSubSystem(SDL_INIT_TIMER);
  }
  GiveUpLater(const GiveUpLater&) = delete;
  GiveUpLater& operator=(const GiveUpLater&) = delete;

 private:
  static Uint32 close(Uint32, void*) {
    SDL_Event event{};
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
    return 0;
  }

  bool started_ = false;
  SDL_TimerID timer_ = 0;
};

TEST_F(ProgramThreadTest, KeysReachTheProgramInTheOrderTypedAndClosingEndsIt) {
  pushKeyDown(SDLK_DOWN);
  pushText("k");
  pushText("\xc3\xa4");
  pushKeyDown(SDLK_ESCAPE);
  pushQuit();
  std::vector<std::string> keys;
  const int status = runOnProgramThread(*window_, [&](Platform& platform) {
    for (;;) {
      std::string key = platform.nextKey();
      if (!key.empty()) {
        keys.push_back(key);
      } else if (platform.quitRequested()) {
        return 7;
      } else {
        platform.waitForInput();
      }
    }
  });
  EXPECT_EQ(status, 7);
  EXPECT_EQ(keys, (std::vector<std::string>{"\0P"s, "k", "\x84", "\x1b"}));
}

constexpr int kScreens = 6;

int colourOfScreen(int screen) {
  return 9 + screen % 7;
}

// Each screen fills the display band by band in its own colour, polling after every band as a
// run does (frames the window is not ready for are skipped), and then waits for a key. Returns
// 0 after the last screen, 1 if the window was closed first.
int fillScreensInTurn(Platform& platform) {
  constexpr int kBandHeightPx = 16;
  Console console{platform};
  try {
    for (int screen = 0; screen < kScreens; ++screen) {
      console.clearScreen();
      for (int top = 0; top < kScreenHeightPx; top += kBandHeightPx) {
        console.fillBox(0, static_cast<float>(top), kScreenWidthPx - 1,
                        static_cast<float>(top + kBandHeightPx - 1), colourOfScreen(screen));
        console.pollKey();
      }
      console.waitKey();
    }
  } catch (const ProgramEndRequested&) {
    return 1;
  }
  return 0;
}

// The test types each screen's key only once the window shows the screen's last frame, wholly
// in its colour: a lost last frame leaves the program waiting.
TEST_F(ProgramThreadTest, LastFrameOfEveryScreenReachesTheWindow) {
  ProgramThread thread{*window_, fillScreensInTurn};
  const GiveUpLater give_up;
  int screens_seen = 0;
  while (thread.serveWindow()) {
    if (screens_seen < kScreens && windowIsAll(colourOfScreen(screens_seen))) {
      ++screens_seen;
      pushText("x");
    }
  }
  EXPECT_EQ(thread.join(), 0);
  EXPECT_EQ(screens_seen, kScreens)
      << "the window never showed the whole of screen " << screens_seen + 1;
}

// A frame from inside timed work, which the program hands over only when the window is ready
// for it, gets to the window.
TEST_F(ProgramThreadTest, FrameOfTimedWorkReachesTheWindow) {
  constexpr int kColour = 13;
  ProgramThread thread{*window_, [](Platform& platform) {
                         Framebuffer frame;
                         frame.pixels.fill(kColour);
                         if (!platform.show(frame, ShowWhen::DuringWork)) return 1;
                         while (!platform.quitRequested()) platform.waitForInput();
                         return 0;
                       }};
  const GiveUpLater give_up;
  bool seen = false;
  while (thread.serveWindow()) {
    if (!seen && windowIsAll(kColour)) {
      seen = true;
      pushQuit();
    }
  }
  EXPECT_EQ(thread.join(), 0) << "the frame was skipped";
  EXPECT_TRUE(seen) << "the window never showed the frame";
}

TEST_F(ProgramThreadTest, WindowStaysHiddenUntilTheProgramsFirstFrameIsOnIt) {
  EXPECT_NE(SDL_GetWindowFlags(window_->window()) & SDL_WINDOW_HIDDEN, 0u);
  Framebuffer frame;
  frame.pixels.fill(13);
  ASSERT_TRUE(window_->show(frame));
  EXPECT_EQ(SDL_GetWindowFlags(window_->window()) & SDL_WINDOW_HIDDEN, 0u);
  EXPECT_TRUE(windowIsAll(13));
}

TEST_F(ProgramThreadTest, WhatEscapesTheProgramIsThrownOnTheWindowsThread) {
  EXPECT_THROW(
      runOnProgramThread(*window_, [](Platform&) -> int { throw std::runtime_error("escaped"); }),
      std::runtime_error);
}

// Going away while the program still runs: the program is asked to end, as by closing the
// window, and waited for; under the sanitizers nothing of either thread is left behind.
TEST_F(ProgramThreadTest, ProgramStillRunningIsAskedToEndAndWaitedFor) {
  std::atomic<bool> saw_the_request{false};
  {
    ProgramThread thread{*window_, [&](Platform& platform) {
                           while (!platform.quitRequested()) platform.waitForInput();
                           saw_the_request = true;
                           return 0;
                         }};
    pushText("x");  // something for the window to do meanwhile
    thread.serveWindow();
  }
  EXPECT_TRUE(saw_the_request);
}

}  // namespace
}  // namespace nopeustesti
