/*
 * Starts a private Xvfb display and lets a test act on it as a user and a window manager would.
 * XvfbServer launches the server and learns its display name through a pipe; XSession connects to
 * that name, finds a program's window by process and title, sends it keys and requests, and reads
 * back its geometry, properties and pixels. Requests that change something end in XSync, so the
 * server has handled them on return, though the program may not have reacted yet. X errors from
 * every connection in the process land in one global string, which takeError empties.
 */
#include "e2e/x_session.h"

#include <X11/Xlib.h>
// Xlib first: the headers below need its types.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace nopeustesti::e2e {

namespace {

using Clock = std::chrono::steady_clock;

std::string findProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string directories = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= directories.size()) {
    // The last directory has no colon after it, so the end falls back to the string's size. For
    // "/a:/b" the pieces are 0 to 2 and 3 to 5; start then becomes 6, past the size of 5, and the
    // loop ends.
    const std::size_t end = std::min(directories.find(':', start), directories.size());
    const std::string candidate = directories.substr(start, end - start) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  throw std::runtime_error(name + " not found on PATH (Debian package xvfb)");
}

// X errors are part of what a test may meet (a window that went away with its program), so
// they are recorded instead of ending the test process as Xlib would.
std::string g_last_x_error;

// Xlib calls this when it reads an error from the connection, which may be well after the request
// that caused it; an XSync brings in those still due. A later error replaces an earlier one, and
// Xlib ignores the returned value.
int recordXError(Display* display, XErrorEvent* event) {
  char text[256] = {};
  XGetErrorText(display, event->error_code, text, sizeof text);
  g_last_x_error = std::string{text} + " (request " + std::to_string(event->request_code) + ")";
  return 0;
}

// Gives no value when the property is absent or is not a single 32-bit cardinal, so windows that
// do not name their process are passed over.
std::optional<long> windowPid(Display* display, Window window, Atom net_wm_pid) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  std::optional<long> pid;
  if (XGetWindowProperty(display, window, net_wm_pid, 0, 1, False, XA_CARDINAL, &type, &format,
                         &count, &remaining, &data) == Success &&
      type == XA_CARDINAL && format == 32 && count == 1) {
    // Xlib hands over format 32 data as an array of long, even where long has 64 bits, hence the
    // cast to long and not to a 32-bit type.
    pid = *reinterpret_cast<const long*>(data);
  }
  if (data) XFree(data);
  return pid;
}

std::string windowName(Display* display, Window window) {
  char* name = nullptr;
  std::string result;
  if (XFetchName(display, window, &name) && name) result = name;
  if (name) XFree(name);
  return result;
}

// Adds each window below the parent, at any depth, since a window manager may wrap a program's
// window in a frame of its own. The parent itself is not added. A window that vanishes during the
// walk makes XQueryTree fail, which ends only that branch.
void collectWindows(Display* display, Window parent, std::vector<Window>& windows) {
  Window root = 0;
  Window parent_of_parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, parent, &root, &parent_of_parent, &children, &count)) return;
  for (unsigned int i = 0; i < count; ++i) {
    windows.push_back(children[i]);
    collectWindows(display, children[i], windows);
  }
  if (children) XFree(children);
}

// The number of zero bits below the mask: 8 for 0xFF00. A zero mask needs its own answer, as
// countr_zero would give the full width of the type, too far for a shift.
int maskShift(unsigned long mask) {
  return mask ? std::countr_zero(mask) : 0;
}

// Takes one colour out of a pixel and stretches it to 0 to 255. With the five-bit mask 0xF800, 31
// becomes 255 and 16 becomes 16 * 255 / 31 = 131. An empty mask returns early, before the division
// by a maximum of 0.
std::uint8_t channel(unsigned long pixel, unsigned long mask) {
  const int shift = maskShift(mask);
  const unsigned long value = (pixel & mask) >> shift;
  const int bits = std::popcount(mask);
  if (bits == 8) return static_cast<std::uint8_t>(value);
  if (bits == 0) return 0;
  return static_cast<std::uint8_t>(value * 255 / ((1ul << bits) - 1));
}

// Expects well-formed UTF-8. The lead byte tells how many bytes follow, and 0x3F >> extra keeps
// its payload bits: for C3 A4, C3 & 0x1F is 3, and 3 << 6 | 0x24 gives 0xE4.
std::vector<char32_t> decodeUtf8(std::string_view text) {
  std::vector<char32_t> code_points;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    char32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 1; k <= extra && i + k < text.size(); ++k) {
      cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    code_points.push_back(cp);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return code_points;
}

}  // namespace

// Returns only once the server has reported its display, and throws if that does not happen in
// time.
XvfbServer::XvfbServer(int width_px, int height_px, const std::string& log_path) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    throw std::runtime_error(std::string{"pipe: "} + std::strerror(errno));
  }
  ChildOptions options;
  options.stderr_path = log_path;
  options.pass_fd_as_3 = fds[1];
  const std::string screen = std::to_string(width_px) + "x" + std::to_string(height_px) + "x24";
  process_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{findProgram("Xvfb"), "-displayfd", "3", "-screen", "0", screen,
                               "-nolisten", "tcp"},
      options);
  // With the parent's copy of the write end closed, an Xvfb that exits early shows up as end of
  // file in the loop below; with it open, the loop would wait for the whole 15 seconds.
  close(fds[1]);

  // Xvfb writes the display number once it accepts connections.
  std::string number;
  const auto deadline = Clock::now() + milliseconds{15000};
  // The number may arrive in pieces, so only the newline marks it complete. The short poll lets
  // the deadline be checked about every 100 ms.
  while (number.find('\n') == std::string::npos && Clock::now() < deadline) {
    pollfd pfd{fds[0], POLLIN, 0};
    if (poll(&pfd, 1, 100) > 0) {
      char buffer[32];
      const ssize_t n = read(fds[0], buffer, sizeof buffer);
      if (n <= 0) break;
      number.append(buffer, static_cast<std::size_t>(n));
    }
  }
  close(fds[0]);
  if (number.find('\n') == std::string::npos) {
    throw std::runtime_error("Xvfb did not report a display; its log: " + readWholeFile(log_path));
  }
  // The colon goes in front as one character: of ":" + substr(...) and of appending the number
  // to ":", GCC 12 at -O2 and above warns of an overlap that cannot happen (-Wrestrict).
  display_name_ = number.substr(0, number.find('\n'));
  display_name_.insert(display_name_.begin(), ':');
}

XvfbServer::~XvfbServer() {
  if (process_) process_->stop(SIGTERM, milliseconds{3000});
}

XSession::XSession(const std::string& display_name) {
  // The handler belongs to the whole process, not to this connection, and stays in place after the
  // session ends.
  XSetErrorHandler(recordXError);
  display_ = XOpenDisplay(display_name.c_str());
  if (!display_) throw std::runtime_error("cannot connect to X display " + display_name);
  int event_base = 0;
  int error_base = 0;
  int major = 0;
  int minor = 0;
  if (!XTestQueryExtension(display_, &event_base, &error_base, &major, &minor)) {
    throw std::runtime_error("the X server has no XTEST extension");
  }
}

XSession::~XSession() {
  if (display_) XCloseDisplay(display_);
}

int XSession::screenWidth() const {
  return DisplayWidth(display_, DefaultScreen(display_));
}
int XSession::screenHeight() const {
  return DisplayHeight(display_, DefaultScreen(display_));
}

// Asks for both process and title, because a program can own several windows. The tree is searched
// before the deadline is checked, so even a zero timeout gets one look.
std::optional<Window> XSession::waitForWindow(pid_t pid, std::string_view title,
                                              milliseconds timeout) {
  const Atom net_wm_pid = XInternAtom(display_, "_NET_WM_PID", False);
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    XSync(display_, False);
    std::vector<Window> windows;
    collectWindows(display_, DefaultRootWindow(display_), windows);
    for (const Window window : windows) {
      if (windowPid(display_, window, net_wm_pid) != pid) continue;
      if (windowName(display_, window) != title) continue;
      XWindowAttributes attributes{};
      if (XGetWindowAttributes(display_, window, &attributes) &&
          attributes.map_state == IsViewable) {
        // Windows that went away during the search may have left errors behind; they are dropped
        // so that they are not taken for the result of a later request.
        takeError();
        return window;
      }
    }
    if (Clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(milliseconds{20});
  }
}

// The server refuses focus to a window that is not viewable, so the request is repeated until the
// server names this window as focused or the time is up.
bool XSession::focus(Window window, milliseconds timeout) {
  XRaiseWindow(display_, window);
  XSetInputFocus(display_, window, RevertToParent, CurrentTime);
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    XSync(display_, False);
    Window focused = 0;
    int revert = 0;
    XGetInputFocus(display_, &focused, &revert);
    if (focused == window) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(milliseconds{10});
    XSetInputFocus(display_, window, RevertToParent, CurrentTime);
  }
}

std::optional<WindowGeometry> XSession::geometry(Window window) {
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display_, window, &attributes)) return std::nullopt;
  int x = 0;
  int y = 0;
  Window child = 0;
  // The attributes give a position relative to the parent, which may be a window manager's frame.
  // Translating the window's own corner (0, 0) gives root coordinates, the kind captureRoot and
  // cover take.
  if (!XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child)) {
    return std::nullopt;
  }
  return WindowGeometry{x, y, attributes.width, attributes.height};
}

void XSession::moveResize(Window window, int x, int y, int width_px, int height_px) {
  XMoveResizeWindow(display_, window, x, y, static_cast<unsigned>(width_px),
                    static_cast<unsigned>(height_px));
  XSync(display_, False);
}

// The new window belongs to this connection: it stays until destroyWindow, or until the session
// closes.
XWindow XSession::cover(int x, int y, int width_px, int height_px, std::uint32_t rgb) {
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;  // no window manager may move it
  attributes.background_pixel = rgb;    // the 24-bit TrueColor visual of Xvfb
  const Window window =
      XCreateWindow(display_, DefaultRootWindow(display_), x, y, static_cast<unsigned>(width_px),
                    static_cast<unsigned>(height_px), 0, CopyFromParent, InputOutput,
                    CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
  XMapRaised(display_, window);
  XSync(display_, False);
  return window;
}

void XSession::destroyWindow(XWindow window) {
  XDestroyWindow(display_, window);
  XSync(display_, False);
}

// Sends the message a window manager sends when a user closes a window. It only asks: the program
// decides what to do, and may still be running on return.
void XSession::requestClose(Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the event to the client that created the window.
  XSendEvent(display_, window, False, NoEventMask, &event);
  XSync(display_, False);
}

// Call this before the windows to be counted can appear. On the root this reports its direct
// children only, not windows created inside others.
void XSession::watchForNewWindows() {
  XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
  XSync(display_, False);
}

// Counts the windows created since the last call, or since watching began. The queue is emptied on
// the way, and events of other kinds are thrown away.
int XSession::newWindowsSeen() {
  // A round trip first, so that every window created before this call has been reported.
  XSync(display_, False);
  int created = 0;
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    if (event.type == CreateNotify) ++created;
  }
  return created;
}

std::optional<std::pair<int, int>> XSession::minimumSize(Window window) {
  XSizeHints hints{};
  long supplied = 0;
  if (XGetWMNormalHints(display_, window, &hints, &supplied) == 0) return std::nullopt;
  // The hints can exist without a minimum size; the flag tells whether the two fields were set.
  if (!(hints.flags & PMinSize)) return std::nullopt;
  return std::pair{hints.min_width, hints.min_height};
}

// Reads the first image of the property, which may hold several one after another. If the property
// is absent or too short for its stated size, the icon is returned as it was constructed.
RgbaIcon XSession::icon(Window window) {
  RgbaIcon icon;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  const Atom property = XInternAtom(display_, "_NET_WM_ICON", False);
  if (XGetWindowProperty(display_, window, property, 0, 1 << 20, False, XA_CARDINAL, &type, &format,
                         &count, &remaining, &data) != Success ||
      data == nullptr) {
    return icon;
  }
  // Format 32 comes as longs, whatever their size: width, height, then the pixels.
  const auto* values = reinterpret_cast<const unsigned long*>(data);
  // The count is tested first because count - 2 would wrap round for an unsigned count below 2. A
  // 16 by 16 icon needs 256 pixels and so at least 258 values.
  if (format == 32 && count >= 2 && values[0] * values[1] <= count - 2) {
    icon.width = static_cast<int>(values[0]);
    icon.height = static_cast<int>(values[1]);
    for (unsigned long i = 0; i < values[0] * values[1]; ++i) {
      icon.argb.push_back(static_cast<std::uint32_t>(values[2 + i]));
    }
  }
  XFree(data);
  return icon;
}

// Finds a key that gives the keysym, and sets needs_shift if it does so only with Shift. Keys
// bound earlier come first, then the existing layout, and only then is the server's keyboard
// mapping changed.
unsigned char XSession::keycodeFor(unsigned long keysym, bool& needs_shift) {
  needs_shift = false;
  if (const auto bound = spare_keycodes_.find(keysym); bound != spare_keycodes_.end()) {
    return bound->second;
  }
  const KeyCode keycode = XKeysymToKeycode(display_, keysym);
  if (keycode != 0) {
    if (XkbKeycodeToKeysym(display_, keycode, 0, 0) == keysym) return keycode;
    if (XkbKeycodeToKeysym(display_, keycode, 0, 1) == keysym) {
      needs_shift = true;
      return keycode;
    }
  }
  // Not on the keyboard (or only behind AltGr): put it on a key code that has nothing, as
  // both its plain and its shifted symbol.
  int min_keycode = 0;
  int max_keycode = 0;
  XDisplayKeycodes(display_, &min_keycode, &max_keycode);
  int per_keycode = 0;
  KeySym* map = XGetKeyboardMapping(display_, static_cast<KeyCode>(min_keycode),
                                    max_keycode - min_keycode + 1, &per_keycode);
  unsigned char spare = 0;
  for (int code = max_keycode; code >= min_keycode && spare == 0; --code) {
    bool empty = true;
    for (int level = 0; level < per_keycode; ++level) {
      // The table has per_keycode entries for each key, starting from min_keycode: with a minimum
      // of 8 and 7 entries per key, code 10 owns entries 14 to 20.
      if (map[(code - min_keycode) * per_keycode + level] != NoSymbol) empty = false;
    }
    bool taken = false;
    for (const auto& [sym, bound] : spare_keycodes_) taken = taken || bound == code;
    if (empty && !taken) spare = static_cast<unsigned char>(code);
  }
  XFree(map);
  if (spare == 0)
    throw std::runtime_error("no spare key code for keysym " + std::to_string(keysym));
  KeySym symbols[2] = {keysym, keysym};
  XChangeKeyboardMapping(display_, spare, 2, symbols, 1);
  XSync(display_, False);
  spare_keycodes_[keysym] = spare;
  return spare;
}

// Presses the modifiers in the given order, then the key, and releases them in reverse. All keys
// are looked up before the first press, so an unknown modifier throws with nothing held down.
void XSession::pressKeysym(unsigned long keysym, const std::vector<std::string>& modifiers) {
  bool needs_shift = false;
  const unsigned char keycode = keycodeFor(keysym, needs_shift);
  std::vector<unsigned char> held;
  for (const std::string& name : modifiers) {
    const KeySym modifier = XStringToKeysym(name.c_str());
    const KeyCode code = modifier == NoSymbol ? 0 : XKeysymToKeycode(display_, modifier);
    if (code == 0) throw std::runtime_error("no key for modifier " + name);
    held.push_back(code);
  }
  if (needs_shift) held.push_back(XKeysymToKeycode(display_, XK_Shift_L));
  // A few milliseconds between the events, as between a person's key strokes: SDL takes a
  // release and a press of one key less than 2 ms apart for auto-repeat and drops the release.
  auto send = [this](unsigned char code, bool press) {
    XTestFakeKeyEvent(display_, code, press ? True : False, CurrentTime);
    XSync(display_, False);
    std::this_thread::sleep_for(milliseconds{4});
  };
  for (const unsigned char code : held) send(code, true);
  send(keycode, true);
  send(keycode, false);
  for (auto code = held.rbegin(); code != held.rend(); ++code) send(*code, false);
}

void XSession::pressKey(std::string_view keysym_name, const std::vector<std::string>& modifiers) {
  const KeySym keysym = XStringToKeysym(std::string{keysym_name}.c_str());
  if (keysym == NoSymbol) throw std::invalid_argument("unknown keysym " + std::string{keysym_name});
  pressKeysym(keysym, modifiers);
}

void XSession::typeText(std::string_view utf8) {
  for (const char32_t cp : decodeUtf8(utf8)) {
    // Latin-1 characters are their own keysyms; the rest of Unicode sits at 0x01000000.
    const unsigned long keysym =
        (cp >= 0x20 && cp < 0x7F) || (cp >= 0xA0 && cp <= 0xFF) ? cp : 0x01000000ul + cp;
    pressKeysym(keysym, {});
  }
}

// Reads the screen as displayed, so a window lying over the program's hides it here too. The
// rectangle must lie within the screen, or the server refuses and this throws.
RgbImage XSession::captureRoot(int x, int y, int width_px, int height_px) {
  RgbImage image;
  XImage* ximage =
      XGetImage(display_, DefaultRootWindow(display_), x, y, static_cast<unsigned>(width_px),
                static_cast<unsigned>(height_px), AllPlanes, ZPixmap);
  if (!ximage) {
    throw std::runtime_error("XGetImage failed: " + takeError());
  }
  image.width = width_px;
  image.height = height_px;
  // Three bytes per pixel, row by row from the top: 640 by 480 takes 921,600 bytes.
  image.rgb.resize(static_cast<std::size_t>(width_px) * height_px * 3);
  std::uint8_t* out = image.rgb.data();
  for (int row = 0; row < height_px; ++row) {
    for (int column = 0; column < width_px; ++column) {
      const unsigned long pixel = XGetPixel(ximage, column, row);
      *out++ = channel(pixel, ximage->red_mask);
      *out++ = channel(pixel, ximage->green_mask);
      *out++ = channel(pixel, ximage->blue_mask);
    }
  }
  XDestroyImage(ximage);
  return image;
}

std::string XSession::takeError() {
  std::string error;
  // The swap leaves the global empty, so each error is handed out once.
  error.swap(g_last_x_error);
  return error;
}

}  // namespace nopeustesti::e2e
