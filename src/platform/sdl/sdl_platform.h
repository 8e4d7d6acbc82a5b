#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "console/platform.h"
#include "platform/sdl/display_trace.h"
#include "platform/sdl/frame_pacer.h"

namespace nopeustesti {

// The program's window: the 640 x 480 display at the largest whole-number scale that fits the
// desktop, keys from the SDL event queue, and the local time of day. All calls come from the
// thread that created it; the program runs on a thread of its own through ProgramThread.
class SdlPlatform final : public Platform {
 public:
  // Keys typed faster than the program reads them wait here; beyond this many they are dropped.
  static constexpr std::size_t kKeyQueueCapacity = 256;
  // The longest sleep of waitForInput, about one display frame.
  static constexpr Uint32 kWaitTimeoutMs = 16;

  enum class FirstFrame {
    Black,        // the window is shown black at once
    FromProgram,  // the window stays hidden until the program's first frame is on it, which
                  // saves putting up a frame that nobody needs at start-up
  };

  // Opens the window. Returns null and sets *error to a message for the user when there is no
  // display to open it on or SDL fails otherwise.
  static std::unique_ptr<SdlPlatform> create(std::string* error,
                                             FirstFrame first_frame = FirstFrame::Black);

  ~SdlPlatform() override;
  SdlPlatform(const SdlPlatform&) = delete;
  SdlPlatform& operator=(const SdlPlatform&) = delete;

  bool show(const Framebuffer& framebuffer, ShowWhen when) override;
  std::string nextKey() override;
  void waitForInput() override;
  bool quitRequested() const override { return quit_requested_; }
  TimeOfDay timeOfDay() override;

  // Sleeps until SDL has an event (from the window system, or pushed by another thread) or
  // timeout_ms has passed (a negative timeout: no limit), and handles the event.
  void waitForEvent(int timeout_ms);

  // The window scale chosen at start-up (pixels of the desktop per pixel of the display).
  int initialScale() const { return initial_scale_; }
  SDL_Window* window() const { return window_; }
  SDL_Renderer* renderer() const { return renderer_; }
  const FramePacer& framePacer() const { return pacer_; }
  // The trace NOPEUSTESTI_TRACE asked for, or null.
  DisplayTrace* trace() const { return trace_.get(); }

 private:
  struct QueuedKey {
    std::array<char, 2> bytes{};
    std::uint8_t length = 0;
  };

  SdlPlatform() = default;

  bool createTexture();
  void present();
  void repaint();
  void showWindow();
  void updateLetterbox();
  void pumpEvents();
  void handleEvent(const SDL_Event& event);
  void handleWindowEvent(const SDL_WindowEvent& event);
  void toggleFullscreen();
  void queueKey(std::string_view text);
  void queueUntypedKey();

  std::unique_ptr<DisplayTrace> trace_;
  bool video_initialised_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int initial_scale_ = 1;
  bool window_shown_ = false;
  bool letterboxed_ = true;  // the window is larger than the scaled display in some direction
  int windowed_width_px_ = kScreenWidthPx;  // the window's size before full screen
  int windowed_height_px_ = kScreenHeightPx;
  // Colour number to texture pixel. 256 entries so that any byte is a valid index; the bytes
  // above 15 repeat the palette.
  std::array<std::uint32_t, 256> colour_to_argb_{};
  FramePacer pacer_{FramePacer::kDefaultRefreshHz};
  bool quit_requested_ = false;
  std::array<QueuedKey, kKeyQueueCapacity> keys_{};
  std::size_t first_key_ = 0;
  std::size_t key_count_ = 0;
  // The character of the last key press, until its text input arrives. SDL queues a key press
  // and its text together, so one still waiting once the queue is empty never got its text.
  // (An input method over D-Bus, such as IBus, that takes a key press sends SDL no key press
  // at all, so its later text is never doubled.)
  std::optional<char> awaiting_text_;
};

}  // namespace nopeustesti
