#include "platform/sdl/x_errors.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <cstdio>
#include <cstdlib>

namespace nopeustesti {

namespace {

// SDL wakes the window's thread by sending the window a message over a second connection to the
// X server. The server may handle that message after a later request of the first connection,
// the one that destroys the window as the program ends, however long the window waits for it
// first: then it reports that the window is gone, and Xlib's own handler would end the program
// with status 1 as it says goodbye. Nothing waits for such a message, so that error is let go.
// Every other error still ends the program as Xlib's handler does.
int answerXError(Display* display, XErrorEvent* error) {
  if (error->request_code == X_SendEvent && error->error_code == BadWindow) return 0;
  char text[256] = {};
  XGetErrorText(display, error->error_code, text, sizeof text);
  std::fprintf(stderr,
               "X Error of failed request:  %s\n"
               "  Major opcode of failed request:  %u\n"
               "  Resource id in failed request:  0x%lx\n"
               "  Serial number of failed request:  %lu\n",
               text, static_cast<unsigned>(error->request_code), error->resourceid, error->serial);
  std::exit(1);
}

}  // namespace

void answerXErrors() {
  XSetErrorHandler(answerXError);
}

}  // namespace nopeustesti
