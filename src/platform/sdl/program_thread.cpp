#include "platform/sdl/program_thread.h"

#include <utility>

#include "platform/monotonic_clock.h"
#include "platform/sdl/sdl_window.h"

namespace nopeustesti {

namespace {

Uint32 registerWakeEvent() {
  const Uint32 type = SDL_RegisterEvents(1);
  return type == static_cast<Uint32>(-1) ? static_cast<Uint32>(SDL_USEREVENT) : type;
}

}  // namespace

ProgramThread::ProgramThread(SdlWindow& window, ProgramMain program_main)
    : window_(window),
      platform_(std::make_unique<ProgramSidePlatform>(registerWakeEvent(), window.trace())) {
  thread_ = std::thread([this, program_main = std::move(program_main)] {
    try {
      status_ = program_main(*platform_);
    } catch (...) {
      escaped_ = std::current_exception();
    }
    ended_.store(true, std::memory_order_release);
    platform_->wakeWindow();
  });
}

ProgramThread::~ProgramThread() {
  if (!thread_.joinable()) return;
  platform_->input().requestQuit();
  thread_.join();
}

int ProgramThread::waitTimeoutMs() const {
  const FrameMailbox& frames = platform_->frames();
  // Open and empty: nothing to do until an event comes or the program wakes the window.
  if (frames.isOpen() && !frames.hasFrame()) return -1;
  // A frame waits, or the box opens again, when the next frame falls due.
  const std::uint64_t until_due_ns = window_.framePacer().nsUntilDue(monotonicNs());
  return static_cast<int>((until_due_ns + 999'999) / 1'000'000);
}

bool ProgramThread::serveWindow() {
  if (ended_.load(std::memory_order_acquire)) return false;
  // Keys in the order typed, and the close after the keys typed before it.
  window_.takeEvents(platform_->input(), waitTimeoutMs());

  if (window_.framePacer().nsUntilDue(monotonicNs()) == 0) {
    FrameMailbox& frames = platform_->frames();
    if (const Framebuffer* frame = frames.take()) {
      window_.show(*frame);
    } else {
      frames.open();
    }
  }
  return !ended_.load(std::memory_order_acquire);
}

int ProgramThread::join() {
  thread_.join();
  if (escaped_) std::rethrow_exception(escaped_);
  return status_;
}

int runOnProgramThread(SdlWindow& window, ProgramThread::ProgramMain program_main) {
  ProgramThread thread{window, std::move(program_main)};
  while (thread.serveWindow()) {
  }
  return thread.join();
}

}  // namespace nopeustesti
