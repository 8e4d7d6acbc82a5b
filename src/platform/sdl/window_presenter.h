#pragma once

#include <SDL.h>

#include "console/framebuffer.h"
#include "platform/sdl/window_renderer.h"

namespace nopeustesti {

// How the window's frames reach the screen. Every call comes from the window's thread.
class WindowPresenter {
 public:
  virtual ~WindowPresenter() = default;

  // Puts the frame on the window at once. False if SDL could not take it.
  virtual bool show(const Framebuffer& frame) = 0;
  // Shows the last frame again (black before the first) as the window now is: uncovered,
  // resized, maximised, or put into or out of full screen.
  virtual void repaint() = 0;
  // The window's size changed: what it shows must be laid out anew before the repaint that
  // follows. The renderer lays itself out at every repaint.
  virtual void sizeChanged() {}
  // The renderer lost its textures.
  virtual void renderDeviceReset() {}

  virtual WindowRenderer kind() const = 0;
  // The renderer, for the Gl kind; null otherwise.
  virtual SDL_Renderer* renderer() const { return nullptr; }
};

}  // namespace nopeustesti
