#include "platform/sdl/sdl_window.h"
#include "platform/sdl/sdl_error.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "console/app_icon.h"
#include "platform/monotonic_clock.h"
#include "platform/sdl/input_mailbox.h"
#include "platform/sdl/renderer_presenter.h"
#include "platform/sdl/scaled_expansion.h"
#include "platform/sdl/sdl_keys.h"
#include "platform/sdl/surface_presenter.h"
#include "platform/sdl/x_errors.h"
#include "text/messages.h"

namespace nopeustesti {

namespace {

// The largest whole-number scale at which the display fits in the desktop's usable area.
int scaleForDisplay(int display_index) {
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(display_index, &usable) != 0) return 1;
  return placeDisplay(usable.w, usable.h).scale;
}

// The size of the window icon; the window manager scales it to what it shows.
constexpr int kWindowIconPx = 64;

// The picture of the package's icon files, drawn from the same design.
void setWindowIcon(SDL_Window* window) {
  std::vector<std::uint8_t> rgba = iconRgba(kWindowIconPx);
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
      rgba.data(), kWindowIconPx, kWindowIconPx, 32, kWindowIconPx * 4, SDL_PIXELFORMAT_RGBA32);
  // Without an icon the window still works; SDL copies the pixels, so they may go right away.
  if (!icon) return;
  SDL_SetWindowIcon(window, icon);
  SDL_FreeSurface(icon);
}

bool isHeadlessDriver(const char* driver) {
  const std::string_view name = driver ? driver : "";
  return name == "offscreen" || name == "dummy" || name == "evdev";
}

}  // namespace

Result<std::unique_ptr<SdlWindow>> SdlWindow::create(FirstFrame first_frame,
                                                     WindowRenderer renderer) {
  std::unique_ptr<DisplayTrace> trace = DisplayTrace::fromEnvironment();
  TracedSpan opening{trace.get(), DisplayTrace::Event::Open};
  auto fail = [&opening](std::string message) -> Result<std::unique_ptr<SdlWindow>> {
    opening.cancel();
    return Problem{std::move(message)};
  };

  const std::string no_display =
      tr("cannot open the window: no display is available (run the program in a graphical "
         "session, or on a Linux console with SDL_VIDEODRIVER=kmsdrm)");
  // Once, before SDL takes the handler it finds as the one to pass errors on to.
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) answerXErrors();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    return fail(no_display + ": " + SDL_GetError());
  }
  // When it finds no display SDL falls back to a driver that shows nothing, and the program
  // would run unseen. Such a driver is taken only when asked for by name (as tests do).
  const char* requested_driver = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  if ((!requested_driver || !*requested_driver) && isHeadlessDriver(SDL_GetCurrentVideoDriver())) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return fail(no_display);
  }
  std::unique_ptr<SdlWindow> window{new SdlWindow};
  window->trace_ = std::move(trace);
  window->video_initialised_ = true;

  window->initial_scale_ = scaleForDisplay(0);
  // A present that waits for vertical sync would add most of a frame to every phase that shows
  // its progress; frames are paced by FramePacer instead.
  SDL_SetHintWithPriority(SDL_HINT_RENDER_VSYNC, "0", SDL_HINT_OVERRIDE);
  // Without this SDL would put its own renderer, and so the whole GL stack, behind the window's
  // surface. SDL reads it once, when a window's surface is first asked for.
  if (renderer == WindowRenderer::Surface) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");

  // Hidden until the way to draw is set up: an OpenGL renderer replaces the window it is given
  // with a new one, and the first would flash up and vanish.
  window->window_ = SDL_CreateWindow("Nopeustesti", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     kScreenWidthPx * window->initial_scale_,
                                     kScreenHeightPx * window->initial_scale_,
                                     SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
  if (!window->window_) return fail(sdlError(tr("cannot open the window")));

  // A video driver without a window framebuffer of its own (Wayland, kmsdrm) draws through
  // the renderer.
  if (renderer == WindowRenderer::Surface) {
    window->presenter_ = SurfacePresenter::create(window->window_);
  }
  if (!window->presenter_) {
    Result<std::unique_ptr<RendererPresenter>> presenter =
        RendererPresenter::create(window->window_);
    if (!presenter) return fail(presenter.message());
    window->presenter_ = std::move(*presenter);
  }
  // Set on the window the renderer leaves, which may be a new one. Smaller than the display,
  // the window would crop the picture.
  SDL_SetWindowMinimumSize(window->window_, kScreenWidthPx, kScreenHeightPx);
  setWindowIcon(window->window_);

  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(window->window_);
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0) {
    window->pacer_ = FramePacer{mode.refresh_rate};
  }

  SDL_StartTextInput();
  if (first_frame == FirstFrame::Black) {
    if (window->drawsOnShownWindow()) window->showWindow();
    window->presenter_->repaint();
    window->showWindow();
  }
  return window;
}

SdlWindow::~SdlWindow() {
  if (video_initialised_) SDL_StopTextInput();
  presenter_.reset();
  if (window_) SDL_DestroyWindow(window_);
  if (video_initialised_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// A window framebuffer is the window's own picture: what is drawn into it before the window is
// on the screen would be lost. A renderer's window is shown once its first frame is ready.
bool SdlWindow::drawsOnShownWindow() const {
  return presenter_->kind() == WindowRenderer::Surface;
}

bool SdlWindow::show(const Framebuffer& framebuffer) {
  const std::uint64_t now_ns = monotonicNs();
  TracedSpan traced_frame{trace_.get(), DisplayTrace::Event::Frame};
  if (!window_shown_ && drawsOnShownWindow()) showWindow();
  if (!presenter_->show(framebuffer)) return false;
  pacer_.shown(now_ns);
  if (!window_shown_) showWindow();
  return true;
}

void SdlWindow::showWindow() {
  if (window_shown_) return;
  SDL_ShowWindow(window_);
  window_shown_ = true;
}

void SdlWindow::repaint() {
  const TracedSpan traced{trace_.get(), DisplayTrace::Event::Repaint};
  presenter_->repaint();
}

void SdlWindow::takeEvents(InputMailbox& input, int wait_ms) {
  SDL_Event event;
  if (wait_ms != 0) {
    const int arrived = wait_ms < 0 ? SDL_WaitEvent(&event) : SDL_WaitEventTimeout(&event, wait_ms);
    if (arrived == 1) handleEvent(event, input);
  }
  while (SDL_PollEvent(&event) == 1) handleEvent(event, input);
  putUntypedKey(input);
}

void SdlWindow::handleEvent(const SDL_Event& event, InputMailbox& input) {
  switch (event.type) {
    case SDL_QUIT:
      input.requestQuit();
      break;
    case SDL_WINDOWEVENT:
      handleWindowEvent(event.window, input);
      break;
    case SDL_KEYDOWN: {
      putUntypedKey(input);
      const SDL_Keysym& keysym = event.key.keysym;
      if (isFullscreenToggle(keysym.sym, keysym.mod)) {
        if (!event.key.repeat) toggleFullscreen();
        break;
      }
      const std::string text = keyTextFromKeyDown(keysym.sym, keysym.mod);
      if (text.empty()) {
        awaiting_text_ = characterOfUntypedKey(keysym.sym, keysym.mod);
      } else {
        input.putKey(text);
      }
      break;
    }
    case SDL_TEXTINPUT: {
      const std::string bytes = cp437FromUtf8(event.text.text);
      // Text with no byte of the code page leaves the key press to stand for itself.
      if (!bytes.empty()) awaiting_text_.reset();
      for (const char byte : bytes) input.putKey(std::string_view{&byte, 1});
      break;
    }
    case SDL_RENDER_DEVICE_RESET: {
      const TracedSpan traced{trace_.get(), DisplayTrace::Event::Repaint};
      presenter_->renderDeviceReset();
      break;
    }
    default:
      break;
  }
}

void SdlWindow::handleWindowEvent(const SDL_WindowEvent& event, InputMailbox& input) {
  switch (event.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      presenter_->sizeChanged();
      repaint();
      break;
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
      repaint();
      break;
    case SDL_WINDOWEVENT_CLOSE:
      input.requestQuit();
      break;
    default:
      break;
  }
}

void SdlWindow::toggleFullscreen() {
  const bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
  if (!fullscreen) {
    SDL_GetWindowSize(window_, &windowed_width_px_, &windowed_height_px_);
    SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
  } else {
    SDL_SetWindowFullscreen(window_, 0);
    // SDL waits for the window manager to give the window its old size back. Without one (a
    // bare X server) that never happens, and SDL would go on drawing for the desktop's size
    // in the small window; setting the size puts its idea of the window right.
    SDL_SetWindowSize(window_, windowed_width_px_, windowed_height_px_);
  }
  // The pointer has no use in the program; in full screen it would only hide part of it.
  SDL_ShowCursor(fullscreen ? SDL_ENABLE : SDL_DISABLE);
  repaint();
}

// The key press before this point got no text: its character is put in its place.
void SdlWindow::putUntypedKey(InputMailbox& input) {
  if (!awaiting_text_) return;
  const char character = *awaiting_text_;
  awaiting_text_.reset();
  input.putKey(std::string_view{&character, 1});
}

}  // namespace nopeustesti
