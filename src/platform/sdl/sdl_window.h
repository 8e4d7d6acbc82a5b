#pragma once

#include <SDL.h>

#include <memory>
#include <optional>
#include <string>

#include "console/framebuffer.h"
#include "platform/sdl/display_trace.h"
#include "platform/sdl/frame_pacer.h"
#include "platform/sdl/window_presenter.h"
#include "platform/sdl/window_renderer.h"
#include "text/result.h"

namespace nopeustesti {

class InputMailbox;

// The program's window: the 640 x 480 display at the largest whole-number scale that fits the
// desktop, and the keys and the close request from SDL's events, which go straight into the
// program's input mailbox. All calls come from the thread that created it; the program runs on
// a thread of its own through ProgramThread, and ProgramSidePlatform is what it sees.
class SdlWindow {
 public:
  enum class FirstFrame {
    Black,        // the window is shown black at once
    FromProgram,  // the window stays hidden until the program's first frame is on it, which
                  // saves putting up a frame that nobody needs at start-up
  };

  // Opens the window, its frames put on the screen the way asked for; otherwise why not, when
  // there is no display to open it on or SDL fails otherwise.
  static Result<std::unique_ptr<SdlWindow>> create(
      FirstFrame first_frame = FirstFrame::Black,
      WindowRenderer renderer = WindowRenderer::Surface);

  ~SdlWindow();
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  // Puts the frame on the window at once. False if SDL could not take it.
  bool show(const Framebuffer& framebuffer);

  // Handles SDL's events: keys in the order typed and the close request go into input, the
  // window's own events (exposure, resizing, Alt+Enter) are handled here. Before that sleeps
  // until an event comes (from the window system, or pushed by another thread) or wait_ms has
  // passed; a negative wait has no limit, 0 does not sleep.
  void takeEvents(InputMailbox& input, int wait_ms = 0);

  // The window scale chosen at start-up (pixels of the desktop per pixel of the display).
  int initialScale() const { return initial_scale_; }
  SDL_Window* window() const { return window_; }
  // How the frames reach the screen: as asked, or Gl where the video driver has no window
  // framebuffer.
  WindowRenderer rendererInUse() const { return presenter_->kind(); }
  // The renderer of the Gl way; null for the surface.
  SDL_Renderer* renderer() const { return presenter_->renderer(); }
  const FramePacer& framePacer() const { return pacer_; }
  // The trace NOPEUSTESTI_TRACE asked for, or null.
  DisplayTrace* trace() const { return trace_.get(); }

 private:
  SdlWindow() = default;

  bool drawsOnShownWindow() const;
  void repaint();
  void showWindow();
  void handleEvent(const SDL_Event& event, InputMailbox& input);
  void handleWindowEvent(const SDL_WindowEvent& event, InputMailbox& input);
  void toggleFullscreen();
  void putUntypedKey(InputMailbox& input);

  std::unique_ptr<DisplayTrace> trace_;
  bool video_initialised_ = false;
  SDL_Window* window_ = nullptr;
  std::unique_ptr<WindowPresenter> presenter_;
  int initial_scale_ = 1;
  bool window_shown_ = false;
  int windowed_width_px_ = kScreenWidthPx;  // the window's size before full screen
  int windowed_height_px_ = kScreenHeightPx;
  FramePacer pacer_{FramePacer::kDefaultRefreshHz};
  // The character of the last key press, until its text input arrives. SDL queues a key press
  // and its text together, so one still waiting once the queue is empty never got its text.
  // (An input method over D-Bus, such as IBus, that takes a key press sends SDL no key press
  // at all, so its later text is never doubled.)
  std::optional<char> awaiting_text_;
};

}  // namespace nopeustesti
