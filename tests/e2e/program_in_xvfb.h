#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "console/framebuffer.h"
#include "e2e/child_process.h"
#include "e2e/x_session.h"
#include "support/temp_dir.h"

namespace nopeustesti::e2e {

using namespace std::chrono_literals;

// What the window showed, as colour numbers, or why it could not be read as such.
struct ScreenCapture {
  Framebuffer screen;
  std::string error;  // "" when every pixel was read
  WindowGeometry geometry;
  int scale = 0;
  RgbImage window;  // the window's pixels as captured
};

// The real binary in its own Xvfb, in a fresh working directory, its window found and focused.
// Everything it started is stopped when it goes, whether the test passed or not.
class ProgramInXvfb {
 public:
  struct Options {
    int screen_width_px = 1024;
    int screen_height_px = 768;
    // The program's working directory; "" for a fresh one of its own. Programs given the same
    // one share their results file.
    std::string working_directory;
    std::vector<std::string> arguments;  // the program's command line after its name
    // Changes to the program's environment: a value sets, nullopt removes.
    std::map<std::string, std::optional<std::string>> environment;
    std::string keyboard_layout;  // an XKB layout set before the program starts ("fi"); "": us
  };
  // Files (name, bytes) put into the working directory before the program starts.
  using Files = std::vector<std::pair<std::string, std::string>>;

  explicit ProgramInXvfb(Options options, const Files& files = {});
  ProgramInXvfb() : ProgramInXvfb(Options{}) {}
  ~ProgramInXvfb();

  XSession& x() { return *session_; }
  XWindow window() const { return window_; }
  ChildProcess& program() { return *program_; }
  const std::string& workingDirectory() const { return working_directory_; }
  std::string programStderr() const;

  // Reads the window: finds the 640 x 480 display in it (scaled by a whole number, centred in
  // black), checks that each display pixel is an even block of one palette colour and returns
  // the colour numbers.
  ScreenCapture capture();

  // Captures again and again until mismatch(screen) gives "" or the timeout passes; saves the
  // last capture as an artefact named after the step. A failed wait is a test failure that
  // names the step and the last mismatch.
  ScreenCapture waitForScreen(const std::string& step,
                              const std::function<std::string(const Framebuffer&)>& mismatch,
                              std::chrono::milliseconds timeout = 5s);
  // The same, until the screen equals expected pixel for pixel; on failure expected is saved
  // beside the capture.
  ScreenCapture waitForScreen(const std::string& step, const Framebuffer& expected,
                              std::chrono::milliseconds timeout = 5s);

  // For screens that stand only a moment, such as those of a run: lets the program go on in
  // slices of a few milliseconds, stopped (SIGSTOP) between them, and captures the window while
  // it stands still, until done(capture) is true, the program ends or the timeout passes. The
  // program then runs freely again. Returns the last capture; saves nothing itself.
  ScreenCapture captureInSlices(const std::function<bool(const ScreenCapture&)>& done,
                                std::chrono::milliseconds timeout = 30s);

  // Saves the capture under the test's artefact directory; returns the path.
  std::string saveCapture(const std::string& step, const ScreenCapture& capture);

  // Waits for the program to end; its exit status, or nothing after the timeout.
  std::optional<int> waitForExit(std::chrono::milliseconds timeout = 5s) {
    return program_->waitForExit(timeout);
  }

 private:
  std::string artefactPath(const std::string& step, const std::string& suffix);

  testing::TempDir run_directory_;
  std::string working_directory_;
  std::unique_ptr<XvfbServer> xvfb_;
  std::unique_ptr<XSession> session_;
  std::unique_ptr<ChildProcess> program_;
  XWindow window_ = 0;
  int step_ = 0;
};

// Why the screen does not show text at (row, column) in the colour, "" when it does.
std::string textMismatch(const Framebuffer& fb, int row, int column, std::string_view text,
                         int colour);

// The first differences between two screens, "" when they are equal.
std::string screenDifferences(const Framebuffer& actual, const Framebuffer& expected);

// The screen the program shows on the scripted platform after the keys, where it next waits for
// a key.
Framebuffer headlessScreen(const std::vector<std::string>& keys);

// The directory for this test's screenshots.
std::string artefactDirectory();

// A test of the real program: SetUp starts it on a 1024 x 768 screen, or a test calls start()
// itself with other options.
class E2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (startInSetUp()) start(ProgramInXvfb::Options{});
  }
  virtual bool startInSetUp() const { return true; }

  void start(ProgramInXvfb::Options options, const ProgramInXvfb::Files& files = {}) {
    try {
      program_ = std::make_unique<ProgramInXvfb>(options, files);
    } catch (const std::exception& e) {
      FAIL() << "cannot start the program in Xvfb: " << e.what();
    }
  }

  ProgramInXvfb& app() { return *program_; }

  std::unique_ptr<ProgramInXvfb> program_;
};

}  // namespace nopeustesti::e2e
