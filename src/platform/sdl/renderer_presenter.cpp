#include "platform/sdl/renderer_presenter.h"
#include "platform/sdl/sdl_error.h"

#include <algorithm>
#include <string_view>

#include "console/palette.h"
#include "platform/sdl/scaled_expansion.h"
#include "text/messages.h"

namespace nopeustesti {

Result<std::unique_ptr<RendererPresenter>> RendererPresenter::create(SDL_Window* window) {
  auto fail = [](std::string message) -> Result<std::unique_ptr<RendererPresenter>> {
    return Problem{std::move(message)};
  };
  std::unique_ptr<RendererPresenter> presenter{new RendererPresenter};
  for (std::size_t i = 0; i < presenter->colour_to_argb_.size(); ++i) {
    presenter->colour_to_argb_[i] = argb(kPalette[i % kPalette.size()]);
  }
  // The nearest-pixel rule must be in force when the texture is created: SDL reads it then.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");

  presenter->renderer_ = SDL_CreateRenderer(window, -1, 0);
  if (!presenter->renderer_) return fail(sdlError(tr("cannot draw in the window")));
  if (SDL_RenderSetLogicalSize(presenter->renderer_, kScreenWidthPx, kScreenHeightPx) != 0 ||
      SDL_RenderSetIntegerScale(presenter->renderer_, SDL_TRUE) != 0 ||
      SDL_SetRenderDrawColor(presenter->renderer_, 0, 0, 0, SDL_ALPHA_OPAQUE) != 0) {
    return fail(sdlError(tr("cannot set up drawing in the window")));
  }
  if (!presenter->createTexture()) return fail(sdlError(tr("cannot create the screen texture")));
  presenter->updateLetterbox();
  return presenter;
}

RendererPresenter::~RendererPresenter() {
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
}

// A fresh texture holds undefined pixels; it starts black so that a present before the first
// frame (an expose, say) shows no garbage.
bool RendererPresenter::createTexture() {
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                               kScreenWidthPx, kScreenHeightPx);
  if (!texture_) return false;
  void* pixels = nullptr;
  int pitch_bytes = 0;
  if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch_bytes) != 0) return false;
  const std::uint32_t black = colour_to_argb_[0];
  for (int y = 0; y < kScreenHeightPx; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(static_cast<char*>(pixels) + y * pitch_bytes);
    std::fill(row, row + kScreenWidthPx, black);
  }
  SDL_UnlockTexture(texture_);
  return true;
}

bool RendererPresenter::show(const Framebuffer& frame) {
  void* pixels = nullptr;
  int pitch_bytes = 0;
  if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch_bytes) != 0) return false;
  // A locked texture is write-only and its old contents are undefined: every pixel is written.
  const std::uint32_t* table = colour_to_argb_.data();
  const std::uint8_t* source = frame.pixels.data();
  if (pitch_bytes == kScreenWidthPx * static_cast<int>(sizeof(std::uint32_t))) {
    expandPalette(source, static_cast<std::uint32_t*>(pixels), frame.pixels.size(), table);
  } else {
    for (int y = 0; y < kScreenHeightPx; ++y) {
      auto* target_row =
          reinterpret_cast<std::uint32_t*>(static_cast<char*>(pixels) + y * pitch_bytes);
      expandPalette(frame.row(y), target_row, kScreenWidthPx, table);
    }
  }
  SDL_UnlockTexture(texture_);
  present();
  return true;
}

// Shows the texture, which always holds the last frame, letterboxed in black.
void RendererPresenter::present() {
  // Clearing costs about as much as the copy; it is needed only for the border.
  if (letterboxed_) SDL_RenderClear(renderer_);
  if (texture_) SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
}

void RendererPresenter::repaint() {
  updateLetterbox();
  present();
}

// The next frame the program shows fills the new texture.
void RendererPresenter::renderDeviceReset() {
  SDL_DestroyTexture(texture_);
  texture_ = nullptr;
  createTexture();
  present();
}

void RendererPresenter::updateLetterbox() {
  int width_px = 0;
  int height_px = 0;
  if (SDL_GetRendererOutputSize(renderer_, &width_px, &height_px) != 0) {
    letterboxed_ = true;
    return;
  }
  letterboxed_ = leavesBorder(placeDisplay(width_px, height_px), width_px, height_px);
}

}  // namespace nopeustesti
