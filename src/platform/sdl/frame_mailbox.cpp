/*
 * Passes the newest frame between two threads through two buffers: a put copies into one under the
 * lock and a take swaps them, so the reader's frame is not overwritten while in use. An atomic
 * flag, closed by each put, gates the optional puts.
 */
#include "platform/sdl/frame_mailbox.h"

#include <utility>

namespace nopeustesti {

FrameMailbox::FrameMailbox()
    : waiting_(std::make_unique<Framebuffer>()), taken_(std::make_unique<Framebuffer>()) {}

bool FrameMailbox::put(const Framebuffer& frame) {
  const std::lock_guard lock{mutex_};
  waiting_->pixels = frame.pixels;
  const bool was_empty = !has_frame_;
  has_frame_ = true;
  // Closed until the window has shown this one and is ready again.
  open_.store(false, std::memory_order_relaxed);
  return was_empty;
}

bool FrameMailbox::putIfOpen(const Framebuffer& frame, bool* was_empty) {
  if (!open_.load(std::memory_order_acquire)) return false;
  *was_empty = put(frame);
  return true;
}

const Framebuffer* FrameMailbox::take() {
  const std::lock_guard lock{mutex_};
  if (!has_frame_) return nullptr;
  std::swap(waiting_, taken_);
  has_frame_ = false;
  return taken_.get();
}

void FrameMailbox::open() {
  const std::lock_guard lock{mutex_};
  // A frame put since the last take keeps the box closed, so no optional frame replaces it.
  if (!has_frame_) open_.store(true, std::memory_order_release);
}

bool FrameMailbox::hasFrame() const {
  const std::lock_guard lock{mutex_};
  return has_frame_;
}

}  // namespace nopeustesti
