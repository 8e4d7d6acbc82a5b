#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "console/framebuffer.h"

namespace nopeustesti {

// Hands frames from the program's thread to the window's: the newest frame waits in one buffer
// while the window shows another, and a newer frame replaces one not yet taken. Handing over
// is one copy of the display memory and never waits for the window.
class FrameMailbox {
 public:
  FrameMailbox();

  // Program side. Copies the frame in, replacing any frame still waiting; returns whether the
  // box was empty before (so that the window's thread must be woken).
  bool put(const Framebuffer& frame);
  // Program side, from inside timed work: puts the frame only if the window is ready for the
  // next one, which it says by open(); otherwise costs one atomic load. Returns whether the
  // frame was put; *was_empty as for put.
  bool putIfOpen(const Framebuffer& frame, bool* was_empty);

  // Window side. The waiting frame, or null if none came since the last take. The frame stays
  // valid until the next take.
  const Framebuffer* take();
  // Window side: the next frame of timed work is welcome (the last one is shown and the
  // display is ready for another). Does nothing while a frame waits.
  void open();
  bool isOpen() const { return open_.load(std::memory_order_acquire); }
  bool hasFrame() const;

 private:
  mutable std::mutex mutex_;
  std::unique_ptr<Framebuffer> waiting_;  // the newest frame put, if has_frame_
  std::unique_ptr<Framebuffer> taken_;    // the frame the window shows
  bool has_frame_ = false;
  std::atomic<bool> open_{true};
};

}  // namespace nopeustesti
