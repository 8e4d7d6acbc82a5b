#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "e2e/child_process.h"

// Xlib's header defines macros (None, Bool, Status) that break other headers, GoogleTest's
// among them; it stays inside x_session.cpp.
struct _XDisplay;

namespace nopeustesti::e2e {

using std::chrono::milliseconds;
using XWindow = unsigned long;  // Xlib's Window

// A private X server. Xvfb picks a free display number itself (-displayfd), so tests running
// side by side never meet on one display.
class XvfbServer {
 public:
  XvfbServer(int width_px, int height_px, const std::string& log_path);
  // Asks the server to end first, so that it removes its socket and lock file.
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  const std::string& displayName() const { return display_name_; }  // ":N"
  pid_t pid() const { return process_->pid(); }

 private:
  std::unique_ptr<ChildProcess> process_;
  std::string display_name_;
};

struct WindowGeometry {
  int x = 0;  // of the inside of the window, on the root window
  int y = 0;
  int width = 0;
  int height = 0;
};

// A capture of part of the root window: RGB, three bytes per pixel.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
  const std::uint8_t* at(int x, int y) const {
    return rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3;
  }
};

// A window icon as the window manager gets it: 0xAARRGGBB a pixel, rows top to bottom.
struct RgbaIcon {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> argb;
};

// One client connection to the server: finds windows, sends real key events through XTest and
// reads the screen back.
class XSession {
 public:
  explicit XSession(const std::string& display_name);
  ~XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  int screenWidth() const;
  int screenHeight() const;

  // The viewable top-level window of process pid with the given title, polled for up to
  // timeout.
  std::optional<XWindow> waitForWindow(pid_t pid, std::string_view title, milliseconds timeout);

  // Raises the window and gives it the keyboard; true once the server reports it focused.
  bool focus(XWindow window, milliseconds timeout);

  std::optional<WindowGeometry> geometry(XWindow window);
  void moveResize(XWindow window, int x, int y, int width_px, int height_px);
  // Puts a window of one RGB colour over the rectangle of the root window, above the others;
  // returns it for destroyWindow.
  XWindow cover(int x, int y, int width_px, int height_px, std::uint32_t rgb);
  void destroyWindow(XWindow window);
  // Asks the window to close as a window manager's close button does (WM_DELETE_WINDOW).
  void requestClose(XWindow window);

  // Watches for windows that any client creates on the root window, to check that a program
  // opened none; newWindowsSeen gives how many came since the watch began or its last call.
  void watchForNewWindows();
  int newWindowsSeen();

  // The smallest size the window asks the window manager for (WM_NORMAL_HINTS), if it asks.
  std::optional<std::pair<int, int>> minimumSize(XWindow window);
  // The first picture of the window's icon (_NET_WM_ICON), ARGB a pixel; empty when it has none.
  RgbaIcon icon(XWindow window);

  // Presses and releases the key of an X keysym name ("Return", "Down", "KP_Up", "a", "F1"),
  // holding the named modifier keys ("Shift_L", "Alt_L", "Control_L") around it.
  void pressKey(std::string_view keysym_name, const std::vector<std::string>& modifiers = {});
  // Types UTF-8 text key by key, with Shift where the keyboard needs it. Characters the
  // keyboard map lacks are put on spare key codes first.
  void typeText(std::string_view utf8);

  // The pixels of a rectangle of the root window.
  RgbImage captureRoot(int x, int y, int width_px, int height_px);

  // The last X protocol error (they are recorded, not fatal), "" if none since the last call.
  std::string takeError();

 private:
  void pressKeysym(unsigned long keysym, const std::vector<std::string>& modifiers);
  unsigned char keycodeFor(unsigned long keysym, bool& needs_shift);

  _XDisplay* display_ = nullptr;
  std::map<unsigned long, unsigned char> spare_keycodes_;  // keysym -> key code bound to it
};

}  // namespace nopeustesti::e2e
