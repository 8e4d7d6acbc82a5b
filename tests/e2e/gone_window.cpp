/*
 * Creates and destroys a window on a fresh connection, then names its dead id in one request, so
 * the server answers BadWindow.
 */
#include "e2e/gone_window.h"

#include <X11/Xlib.h>

#include <stdexcept>

namespace nopeustesti::e2e {

void makeRequestToGoneWindow(const std::string& display_name, RequestToGoneWindow request) {
  Display* display = XOpenDisplay(display_name.c_str());
  if (!display) throw std::runtime_error("cannot open display " + display_name);
  const Window window =
      XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  XDestroyWindow(display, window);
  switch (request) {
    case RequestToGoneWindow::SendEvent: {
      XEvent event{};
      event.xclient.type = ClientMessage;
      event.xclient.window = window;
      // Left at 0, the format itself would be refused with BadValue.
      event.xclient.format = 8;
      XSendEvent(display, window, False, NoEventMask, &event);
      break;
    }
    case RequestToGoneWindow::Map:
      XMapWindow(display, window);
      break;
  }
  // Xlib's error handler runs inside this call; the default one exits the process, so the close
  // below is then not reached.
  XSync(display, False);
  XCloseDisplay(display);
}

}  // namespace nopeustesti::e2e
