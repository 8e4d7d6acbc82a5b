/*
 * Draws frames into the window's own surface and has SDL send the pixels on. Both show and repaint
 * start with currentSurface, which hands over the surface and tells whether its pixels can still
 * be relied on. If they cannot, redrawAll paints picture and border from shown_; if they can, show
 * expands just the areas where the new frame differs from shown_, and repaint sends the pixels
 * again as they are. The expansion reads shown_, not the caller's frame, so show copies the frame
 * there before drawing.
 */
#include "platform/sdl/surface_presenter.h"

#include "console/palette.h"
#include "platform/sdl/frame_changes.h"

namespace nopeustesti {

namespace {

SDL_Rect sdlRect(const PixelRect& rect) {
  return SDL_Rect{rect.x, rect.y, rect.width, rect.height};
}

// Locks a surface that needs it for as long as the pixels are written.
class SurfaceLock {
 public:
  // A surface that needs no locking is stored as null: locked() is then true and the destructor
  // has nothing to undo.
  explicit SurfaceLock(SDL_Surface* surface)
      : surface_(SDL_MUSTLOCK(surface) ? surface : nullptr),
        locked_(!surface_ || SDL_LockSurface(surface_) == 0) {}
  ~SurfaceLock() {
    if (surface_ && locked_) SDL_UnlockSurface(surface_);
  }
  SurfaceLock(const SurfaceLock&) = delete;
  SurfaceLock& operator=(const SurfaceLock&) = delete;
  bool locked() const { return locked_; }

 private:
  // Declared before locked_, whose initialiser reads it.
  SDL_Surface* surface_;
  bool locked_;
};

// Whether the expansion can write the surface; SDL's error says why not.
bool isUsable(const SDL_Surface* surface) {
  if (!surface) return false;
  if (surface->format->BytesPerPixel != sizeof(std::uint32_t)) {
    // SDL did deliver a surface here, so it has set no error of its own for the caller to report.
    SDL_SetError("the window's surface has %d bytes a pixel, not 4",
                 surface->format->BytesPerPixel);
    return false;
  }
  return true;
}

}  // namespace

// The surface is only looked at here: the first frame or repaint finds it new and draws all of
// it, border included.
std::unique_ptr<SurfacePresenter> SurfacePresenter::create(SDL_Window* window) {
  if (!isUsable(SDL_GetWindowSurface(window))) return nullptr;
  return std::unique_ptr<SurfacePresenter>{new SurfacePresenter(window)};
}

SurfacePresenter::SurfacePresenter(SDL_Window* window) : window_(window) {}

SDL_Surface* SurfacePresenter::currentSurface(bool* fresh) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!isUsable(surface)) return nullptr;
  // A new surface may land at the old one's address, so a resize alone marks it new too.
  *fresh = stale_ || surface != surface_ || surface->pixels != surface_pixels_ ||
           surface->w != surface_width_px_ || surface->h != surface_height_px_ ||
           surface->format->format != surface_format_;
  if (!*fresh) return surface;

  // The format starts as unknown, so the first surface fills the table; later a resize alone keeps
  // it. With 16 colours, byte 17 gets colour 1.
  if (surface->format->format != surface_format_) {
    for (std::size_t i = 0; i < pixel_of_colour_.size(); ++i) {
      const Rgb colour = kPalette[i % kPalette.size()];
      pixel_of_colour_[i] = SDL_MapRGB(surface->format, colour.r, colour.g, colour.b);
    }
  }
  surface_ = surface;
  surface_pixels_ = surface->pixels;
  surface_width_px_ = surface->w;
  surface_height_px_ = surface->h;
  surface_format_ = surface->format->format;
  // From here the surface counts as known and the next call won't report it as fresh, so a caller
  // told so must draw all of it now.
  stale_ = false;
  placement_ = placeDisplay(surface->w, surface->h);
  return surface;
}

// Call this with the surface locked: one that needs locking has valid pixels only then.
PixelTarget SurfacePresenter::targetOf(SDL_Surface* surface) const {
  return PixelTarget{surface->pixels, surface->pitch, surface->w, surface->h};
}

void SurfacePresenter::redrawAll(SDL_Surface* surface) {
  const SurfaceLock lock{surface};
  if (!lock.locked()) return;
  const PixelRect picture =
      expandScaled(*shown_, kWholeDisplay, pixel_of_colour_.data(), targetOf(surface), placement_);
  if (!leavesBorder(placement_, surface->w, surface->h)) return;
  // The border only, each strip once: above and below the picture, then beside it.
  const Uint32 black = pixel_of_colour_[0];
  // In a 1300 x 1000 window the scale is 2 and the picture 1280 x 960 at (10, 20): below is 980
  // and right 1290, which leaves strips 20 high and 10 wide.
  const int below = picture.y + picture.height;
  const int right = picture.x + picture.width;
  const SDL_Rect strips[] = {
      {0, 0, surface->w, picture.y},
      {0, below, surface->w, surface->h - below},
      {0, picture.y, picture.x, picture.height},
      {right, picture.y, surface->w - right, picture.height},
  };
  for (const SDL_Rect& strip : strips) {
    if (strip.w > 0 && strip.h > 0) SDL_FillRect(surface, &strip, black);
  }
}

bool SurfacePresenter::show(const Framebuffer& frame) {
  bool fresh = false;
  SDL_Surface* surface = currentSurface(&fresh);
  if (!surface) return false;
  if (fresh) {
    *shown_ = frame;
    redrawAll(surface);
    return SDL_UpdateWindowSurface(window_) == 0;
  }

  findChangedAreas(*shown_, frame, &changed_);
  if (changed_.empty()) return true;
  *shown_ = frame;
  window_rects_.clear();
  {
    // The inner block releases the lock before SDL is asked to send the surface.
    const SurfaceLock lock{surface};
    if (!lock.locked()) return false;
    const PixelTarget target = targetOf(surface);
    for (const PixelRect& area : changed_) {
      const PixelRect written =
          expandScaled(*shown_, area, pixel_of_colour_.data(), target, placement_);
      if (!written.empty()) window_rects_.push_back(sdlRect(written));
    }
  }
  // The changes lay wholly in the part a small window crops, so there is nothing to send.
  if (window_rects_.empty()) return true;
  return SDL_UpdateWindowSurfaceRects(window_, window_rects_.data(),
                                      static_cast<int>(window_rects_.size())) == 0;
}

void SurfacePresenter::repaint() {
  bool fresh = false;
  SDL_Surface* surface = currentSurface(&fresh);
  if (!surface) return;
  // Before the first frame shown_ is black, so this gives a black window.
  if (fresh) redrawAll(surface);
  SDL_UpdateWindowSurface(window_);
}

}  // namespace nopeustesti
