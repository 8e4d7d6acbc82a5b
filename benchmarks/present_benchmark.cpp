// The cost of putting a frame on the window, beside its floor: the same palette expansion into
// a plain array. Runs on SDL's dummy driver, and on the X display too when DISPLAY is set.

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
#include "platform/sdl/program_side_platform.h"
#include "platform/sdl/sdl_platform.h"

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

// Opens the window on one video driver for the length of a benchmark.
class WindowOn {
 public:
  explicit WindowOn(const char* driver) {
    if (const char* old = std::getenv("SDL_VIDEODRIVER")) saved_driver_ = old;
    setenv("SDL_VIDEODRIVER", driver, 1);
    // An X server that resets when its last client leaves (Xvfb without -noreset) refuses
    // connections for a moment after the previous benchmark closed its window.
    for (int attempt = 0; attempt < 50 && !platform_; ++attempt) {
      platform_ = SdlPlatform::create(&error_);
      if (!platform_) std::this_thread::sleep_for(std::chrono::milliseconds{20});
    }
  }
  ~WindowOn() {
    platform_.reset();
    if (saved_driver_) {
      setenv("SDL_VIDEODRIVER", saved_driver_->c_str(), 1);
    } else {
      unsetenv("SDL_VIDEODRIVER");
    }
  }
  SdlPlatform* platform() const { return platform_.get(); }
  const std::string& error() const { return error_; }

 private:
  std::optional<std::string> saved_driver_;
  std::string error_;
  std::unique_ptr<SdlPlatform> platform_;
};

// One shown frame: expansion into the texture, clear, copy and present.
void BM_ShowNow(benchmark::State& state, const char* driver) {
  const WindowOn window{driver};
  if (!window.platform()) {
    state.SkipWithError(window.error().c_str());
    return;
  }
  Framebuffer frame = sampleFrame();
  for (auto _ : state) {
    frame.pixels[0] ^= 1;  // a changed frame every time, as the program shows only those
    benchmark::DoNotOptimize(window.platform()->show(frame, ShowWhen::Now));
  }
  window.platform()->nextKey();  // take in what the window system sent meanwhile
}

// What a key poll pays when no frame is due: the frame clock is read and nothing else.
void BM_ShowDuringWorkSkipped(benchmark::State& state, const char* driver) {
  const WindowOn window{driver};
  if (!window.platform()) {
    state.SkipWithError(window.error().c_str());
    return;
  }
  const Framebuffer frame = sampleFrame();
  window.platform()->show(frame, ShowWhen::Now);
  std::int64_t shown = 0;
  for (auto _ : state) shown += window.platform()->show(frame, ShowWhen::DuringWork) ? 1 : 0;
  state.counters["shown"] = static_cast<double>(shown);
}

// A key poll with no key waiting: the event pump.
void BM_NextKeyWithNoKey(benchmark::State& state, const char* driver) {
  const WindowOn window{driver};
  if (!window.platform()) {
    state.SkipWithError(window.error().c_str());
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(window.platform()->nextKey());
}

// What the program's thread pays to hand a frame to the window's thread: the copy into the
// mailbox and the event that wakes the window's thread. The window's side takes the frame
// between iterations, as it would after showing it.
void BM_HandOverFrame(benchmark::State& state, const char* driver) {
  const WindowOn window{driver};
  if (!window.platform()) {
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
    benchmark::RegisterBenchmark(("BM_ShowNow" + suffix).c_str(), BM_ShowNow, driver)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("BM_ShowDuringWorkSkipped" + suffix).c_str(),
                                 BM_ShowDuringWorkSkipped, driver);
    benchmark::RegisterBenchmark(("BM_NextKeyWithNoKey" + suffix).c_str(), BM_NextKeyWithNoKey,
                                 driver);
    benchmark::RegisterBenchmark(("BM_HandOverFrame" + suffix).c_str(), BM_HandOverFrame, driver)
        ->Unit(benchmark::kMicrosecond);
  }
  return true;
}();

}  // namespace
}  // namespace nopeustesti
