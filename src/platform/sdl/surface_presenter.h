#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "console/framebuffer.h"
#include "platform/sdl/scaled_expansion.h"
#include "platform/sdl/window_presenter.h"

namespace nopeustesti {

// Frames through SDL's window framebuffer, without GL: the palette expansion writes each frame
// at the window's whole-number scale straight into the window's surface, centred in black,
// and only what changed since the last frame is expanded and sent to the window system.
// SDL_HINT_FRAMEBUFFER_ACCELERATION must be "0" before the window's surface is first asked
// for, or SDL puts a renderer of its own behind the surface.
class SurfacePresenter final : public WindowPresenter {
 public:
  // Null when the video driver gives the window no framebuffer, or one that is not 32 bits a
  // pixel; SDL_GetError then says why.
  static std::unique_ptr<SurfacePresenter> create(SDL_Window* window);

  bool show(const Framebuffer& frame) override;
  void repaint() override;
  void sizeChanged() override { stale_ = true; }
  WindowRenderer kind() const override { return WindowRenderer::Surface; }

 private:
  explicit SurfacePresenter(SDL_Window* window);

  // The window's surface; SDL makes a new one after each resize. *fresh tells whether it is
  // new to this presenter (its pixels are then undefined). Null when SDL has none to give.
  SDL_Surface* currentSurface(bool* fresh);
  // The border black and the whole of the last frame into a fresh surface.
  void redrawAll(SDL_Surface* surface);
  PixelTarget targetOf(SDL_Surface* surface) const;

  SDL_Window* window_;
  // What the last surface was, to tell a new one.
  SDL_Surface* surface_ = nullptr;
  void* surface_pixels_ = nullptr;
  int surface_width_px_ = 0;
  int surface_height_px_ = 0;
  Uint32 surface_format_ = SDL_PIXELFORMAT_UNKNOWN;
  bool stale_ = true;  // the window was resized since the surface was drawn
  DisplayPlacement placement_;
  // Colour number to surface pixel, any byte a valid index.
  std::array<std::uint32_t, 256> pixel_of_colour_{};
  // The frame the surface shows, black before the first.
  std::unique_ptr<Framebuffer> shown_ = std::make_unique<Framebuffer>();
  std::vector<PixelRect> changed_;
  std::vector<SDL_Rect> window_rects_;
};

}  // namespace nopeustesti
