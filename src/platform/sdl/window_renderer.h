#pragma once

namespace nopeustesti {

// How the window puts its frames on the screen.
enum class WindowRenderer {
  // SDL's window framebuffer, without GL (shared memory on X11): the palette expansion writes
  // straight into what the window system shows. Where the video driver has no framebuffer of
  // its own (Wayland, kmsdrm in this SDL) the window falls back to Gl.
  Surface,
  // SDL's renderer (OpenGL where there is one): a streaming texture, scaled by the renderer.
  Gl,
};

}  // namespace nopeustesti
