// What the program does when the X server reports an error: a message sent to a window that is
// gone, as SDL's wake-ups of the window's thread may be when the program ends, must not end it;
// any other error still does, with Xlib's report.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "e2e/gone_window.h"
#include "e2e/x_session.h"
#include "platform/sdl/sdl_window.h"
#include "support/temp_dir.h"

namespace nopeustesti::e2e {
namespace {

// In the death test's child: the window open as the program opens it, then the request on a
// connection of the same process; exits 0 if the process is still there after the answer.
void openWindowThenRequest(const std::string& display_name, RequestToGoneWindow request) {
  setenv("DISPLAY", display_name.c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  const Result<std::unique_ptr<SdlWindow>> window = SdlWindow::create();
  if (!window) {
    std::fprintf(stderr, "no window: %s\n", window.message().c_str());
    std::_Exit(2);
  }
  makeRequestToGoneWindow(display_name, request);
  std::_Exit(0);
}

class XErrorsE2eTest : public ::testing::Test {
 protected:
  testing::TempDir run_;
  XvfbServer server_{640, 480, run_.file("xvfb.log")};
};

TEST_F(XErrorsE2eTest, AMessageToAWindowThatIsGoneDoesNotEndTheProgram) {
  EXPECT_EXIT(openWindowThenRequest(server_.displayName(), RequestToGoneWindow::SendEvent),
              ::testing::ExitedWithCode(0), "");
}

TEST_F(XErrorsE2eTest, AnyOtherErrorEndsTheProgramWithXlibsReport) {
  EXPECT_EXIT(openWindowThenRequest(server_.displayName(), RequestToGoneWindow::Map),
              ::testing::ExitedWithCode(1),
              "X Error of failed request:  BadWindow.*Major opcode of failed request:  8");
}

}  // namespace
}  // namespace nopeustesti::e2e
