// The cost of putting a frame on the window, beside its floor: the same palette expansion into
// a plain array; and of a key's way from SDL's events to the program. Runs on SDL's dummy
// driver, and on the X display too when DISPLAY is set.

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "console/framebuffer.h"
#include "console/palette.h"
#include "platform/sdl/input_mailbox.h"
#include "platform/sdl/program_side_platform.h"
#include "platform/sdl/scaled_expansion.h"
#include "platform/sdl/sdl_window.h"

namespace nopeustesti {
namespace {

// A screen with a little of everything: text-like rows in several colours on black.
Framebuffer sampleFrame() {
  Framebuffer frame;
  for (int y = 0; y < kScreenHeightPx; ++y) {
    for (int x = 0; x < kScreenWidthPx; ++x) {
      const bool ink = ((x * 7 + y * 13) % 5) == 0 && (y / 16) % 2 == 0;
      frame.row(y)[x] = static_cast<std::uint8_t>(ink ? 1 + (y / 16 + x / 8) % 15 : 0);
    }
  }
  return frame;
}

void BM_PaletteExpansionFloor(benchmark::State& state) {
  const Framebuffer frame = sampleFrame();
  std::array<std::uint32_t, 16> table{};
  for (std::size_t c = 0; c < table.size(); ++c) table[c] = argb(kPalette[c]);
  std::vector<std::uint32_t> target(frame.pixels.size());
  for (auto _ : state) {
    for (std::size_t i = 0; i < frame.pixels.size(); ++i) target[i] = table[frame.pixels[i]];
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PaletteExpansionFloor)->Unit(benchmark::kMicrosecond);

// The whole display into a window surface at a whole-number scale, block-wise: each source row
// expanded once, then copied for the scale's other rows.
void BM_ExpandScaled(benchmark::State& state) {
  const int scale = static_cast<int>(state.range(0));
  const Framebuffer frame = sampleFrame();
  std::array<std::uint32_t, 256> table{};
  for (std::size_t c = 0; c < table.size(); ++c) table[c] = argb(kPalette[c % kPalette.size()]);
  const int width = kScreenWidthPx * scale;
  const int height = kScreenHeightPx * scale;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
  const PixelTarget target{pixels.data(), width * 4, width, height};
  const DisplayPlacement placement = placeDisplay(width, height);
  for (auto _ : state) {
    benchmark::DoNotOptimize(expandScaled(frame, kWholeDisplay, table.data(), target, placement));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(pixels.size() * sizeof(std::uint32_t)));
}
BENCHMARK(BM_ExpandScaled)->DenseRange(1, 4)->Unit(benchmark::kMicrosecond);

// Opens the window on one video driver, drawing the way asked, for the length of a benchmark.
class WindowOn {
 public:
  explicit WindowOn(const char* driver, WindowRenderer renderer = WindowRenderer::Surface) {
    if (const char* old = std::getenv("SDL_VIDEODRIVER")) saved_driver_ = old;
    setenv("SDL_VIDEODRIVER", driver, 1);
    // An X server that resets when its last client leaves (Xvfb without -noreset) refuses
    // connections for a moment after the previous benchmark closed its window.
    for (int attempt = 0; attempt < 50 && !window_; ++attempt) {
      Result<std::unique_ptr<SdlWindow>> opened =
          SdlWindow::create(SdlWindow::FirstFrame::Black, renderer);
      if (opened) {
        window_ = std::move(*opened);
      } else {
        error_ = opened.message();
        std::this_thread::sleep_for(std::chrono::milliseconds{20});
      }
    }
  }
  ~WindowOn() {
    window_.reset();
    if (saved_driver_) {
      setenv("SDL_VIDEODRIVER", saved_driver_->c_str(), 1);
    } else {
      unsetenv("SDL_VIDEODRIVER");
    }
  }
  SdlWindow* window() const { return window_.get(); }
  const std::string& error() const { return error_; }

 private:
  std::optional<std::string> saved_driver_;
  std::string error_;
  std::unique_ptr<SdlWindow> window_;
};

// One shown frame that differs from the last one everywhere: the whole display expanded and
// sent (the surface), or expanded into the texture, cleared, copied and presented (the
// renderer).
void BM_WindowShow(benchmark::State& state, const char* driver, WindowRenderer renderer) {
  const WindowOn window{driver, renderer};
  if (!window.window()) {
    state.SkipWithError(window.error().c_str());
    return;
  }
  Framebuffer frames[2] = {sampleFrame(), sampleFrame()};
  for (std::uint8_t& pixel : frames[1].pixels) pixel ^= 1;
  int next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(window.window()->show(frames[next]));
    next ^= 1;
  }
  InputMailbox input;
  window.window()->takeEvents(input);  // take in what the window system sent meanwhile
}

// A frame that changes one text cell, as a progress update or a typed character does.
void BM_WindowShowOneCell(benchmark::State& state, const char* driver, WindowRenderer renderer) {
  const WindowOn window{driver, renderer};
  if (!window.window()) {
    state.SkipWithError(window.error().c_str());
    return;
  }
  Framebuffer frame = sampleFrame();
  for (auto _ : state) {
    frame.row(100)[320] ^= 1;  // a changed frame every time, as the program shows only those
    benchmark::DoNotOptimize(window.window()->show(frame));
  }
  InputMailbox input;
  window.window()->takeEvents(input);
}

// The window's thread taking in events when none came: the event pump.
void BM_TakeEventsWithNone(benchmark::State& state, const char* driver) {
  const WindowOn window{driver};
  if (!window.window()) {
    state.SkipWithError(window.error().c_str());
    return;
  }
  InputMailbox input;
  for (auto _ : state) window.window()->takeEvents(input);
}

// A typed character on its whole way: the key press and its text from SDL's queue into the
// program's mailbox on the window's thread, and out again on the program's.
void BM_KeyToProgram(benchmark::State& state, const char* driver) {
  const WindowOn window{driver};
  if (!window.window()) {
    state.SkipWithError(window.error().c_str());
    return;
  }
  ProgramSidePlatform program_side{SDL_USEREVENT, nullptr};
  SDL_Event key_down{};
  key_down.type = SDL_KEYDOWN;
  key_down.key.windowID = SDL_GetWindowID(window.window()->window());
  key_down.key.state = SDL_PRESSED;
  key_down.key.keysym.sym = SDLK_k;
  key_down.key.keysym.scancode = SDL_SCANCODE_K;
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  text.text.windowID = key_down.key.windowID;
  text.text.text[0] = 'k';
  std::int64_t keys = 0;
  for (auto _ : state) {
    SDL_PushEvent(&key_down);
    SDL_PushEvent(&text);
    window.window()->takeEvents(program_side.input());
    keys += static_cast<std::int64_t>(program_side.nextKey().size());
  }
  // One key an iteration, or the way lost or doubled some.
  state.counters["keys"] =
      benchmark::Counter(static_cast<double>(keys), benchmark::Counter::kAvgIterations);
}

// What the program's thread pays to hand a frame to the window's thread: the copy into the
// mailbox and the event that wakes the window's thread. The window's side takes the frame
// between iterations, as it would after showing it.
void BM_HandOverFrame(benchmark::State& state, const char* driver) {
  const WindowOn window{driver};
  if (!window.window()) {
    state.SkipWithError(window.error().c_str());
    return;
  }
  ProgramSidePlatform program_side{SDL_RegisterEvents(1), nullptr};
  Framebuffer frame = sampleFrame();
  for (auto _ : state) {
    frame.pixels[0] ^= 1;
    benchmark::DoNotOptimize(program_side.show(frame, ShowWhen::Now));
    state.PauseTiming();
    program_side.frames().take();
    SDL_FlushEvents(SDL_USEREVENT, SDL_LASTEVENT);
    state.ResumeTiming();
  }
}

// A progress call's show when the window is not ready for another frame: the window has not yet
// taken the last one. The frame is skipped at the cost of one atomic load.
void BM_ShowDuringWorkSkipped(benchmark::State& state) {
  ProgramSidePlatform program_side{SDL_USEREVENT, nullptr};
  const Framebuffer frame = sampleFrame();
  program_side.show(frame, ShowWhen::Now);  // closes the box until the window takes the frame
  std::int64_t shown = 0;
  for (auto _ : state) shown += program_side.show(frame, ShowWhen::DuringWork) ? 1 : 0;
  state.counters["shown"] = static_cast<double>(shown);
}
BENCHMARK(BM_ShowDuringWorkSkipped);

// A progress call's show when the window is not ready for another frame, and its key poll.
void BM_ProgramSidePollWithNothingToDo(benchmark::State& state) {
  ProgramSidePlatform program_side{SDL_USEREVENT, nullptr};
  const Framebuffer frame = sampleFrame();
  program_side.show(frame, ShowWhen::Now);  // closes the box until the window takes the frame
  for (auto _ : state) {
    benchmark::DoNotOptimize(program_side.show(frame, ShowWhen::DuringWork));
    benchmark::DoNotOptimize(program_side.nextKey());
    benchmark::DoNotOptimize(program_side.quitRequested());
  }
}
BENCHMARK(BM_ProgramSidePollWithNothingToDo);

const bool kRegistered = [] {
  std::vector<const char*> drivers{"dummy"};
  if (std::getenv("DISPLAY")) drivers.push_back("x11");
  for (const char* driver : drivers) {
    const std::string suffix = std::string{"/"} + driver;
    for (const WindowRenderer renderer : {WindowRenderer::Surface, WindowRenderer::Gl}) {
      const std::string way = renderer == WindowRenderer::Surface ? "/surface" : "/gl";
      benchmark::RegisterBenchmark(("BM_WindowShow" + suffix + way).c_str(), BM_WindowShow, driver,
                                   renderer)
          ->Unit(benchmark::kMicrosecond);
      benchmark::RegisterBenchmark(("BM_WindowShowOneCell" + suffix + way).c_str(),
                                   BM_WindowShowOneCell, driver, renderer)
          ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark(("BM_TakeEventsWithNone" + suffix).c_str(), BM_TakeEventsWithNone,
                                 driver);
    benchmark::RegisterBenchmark(("BM_KeyToProgram" + suffix).c_str(), BM_KeyToProgram, driver);
    benchmark::RegisterBenchmark(("BM_HandOverFrame" + suffix).c_str(), BM_HandOverFrame, driver)
        ->Unit(benchmark::kMicrosecond);
  }
  return true;
}();

}  // namespace
}  // namespace nopeustesti
