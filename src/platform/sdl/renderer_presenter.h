#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "console/framebuffer.h"
#include "platform/sdl/window_presenter.h"
#include "text/result.h"

namespace nopeustesti {

// Frames through SDL's renderer (OpenGL where there is one): the palette expansion fills a
// streaming texture of the display's size, which the renderer scales by a whole number and
// centres, letterboxed in black.
class RendererPresenter final : public WindowPresenter {
 public:
  // Creates the renderer (an OpenGL one replaces the window it is given by a new one behind
  // the same SDL_Window) and its texture, black; otherwise why not, when SDL fails.
  static Result<std::unique_ptr<RendererPresenter>> create(SDL_Window* window);

  ~RendererPresenter() override;
  RendererPresenter(const RendererPresenter&) = delete;
  RendererPresenter& operator=(const RendererPresenter&) = delete;

  bool show(const Framebuffer& frame) override;
  void repaint() override;
  void renderDeviceReset() override;
  WindowRenderer kind() const override { return WindowRenderer::Gl; }
  SDL_Renderer* renderer() const override { return renderer_; }

 private:
  RendererPresenter() = default;

  bool createTexture();
  void present();
  void updateLetterbox();

  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  bool letterboxed_ = true;  // the window is larger than the scaled display in some direction
  // Colour number to texture pixel. 256 entries so that any byte is a valid index; the bytes
  // above 15 repeat the palette.
  std::array<std::uint32_t, 256> colour_to_argb_{};
};

}  // namespace nopeustesti
