/*
 * Runs the program in an X server of its own and turns what its window shows back into palette
 * numbers, which a test can compare with an expected screen. The constructor builds from the
 * outside in (files, server, session, keyboard layout, program, focused window) and the destructor
 * takes down the program, the session and the server in that order. Both ways of waiting are loops
 * around capture(), which describes an unreadable window in the error field of its result.
 * Pictures are numbered by a step counter and kept in a directory named after the running test.
 */
#include "e2e/program_in_xvfb.h"

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "console/palette.h"
#include "png/png_writer.h"

#include <cstdlib>
#include "support/program_run.h"
#include "support/screen_reader.h"

namespace nopeustesti::e2e {

namespace {

// The match is exact, so a blended or smoothed colour gives nullopt, and capture() can report it
// instead of rounding it to a neighbour.
std::optional<int> paletteColour(const std::uint8_t* rgb) {
  for (int c = 0; c < static_cast<int>(kPalette.size()); ++c) {
    if (kPalette[c].r == rgb[0] && kPalette[c].g == rgb[1] && kPalette[c].b == rgb[2]) return c;
  }
  return std::nullopt;
}

std::string describePixel(int x, int y, const std::uint8_t* rgb) {
  std::ostringstream text;
  // Without int{} the stream would print the bytes as characters.
  text << "(" << x << ", " << y << ") RGB " << int{rgb[0]} << "," << int{rgb[1]} << ","
       << int{rgb[2]};
  return text.str();
}

// Makes a test or step name usable as a single path component: "Lines/Menu.Opens/0" becomes
// "Lines_Menu.Opens_0", so a parameterised test opens no subdirectories. The cast is needed
// because isalnum is undefined for negative char values.
std::string safeName(std::string name) {
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.') c = '_';
  }
  return name;
}

}  // namespace

std::string artefactDirectory() {
  // GoogleTest gives null here when no test is running; such captures go under "other".
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = test ? std::string{test->test_suite_name()} + "." + test->name() : "other";
  return std::string{NOPEUSTESTI_ARTEFACT_DIR} + "/" + safeName(name);
}

ProgramInXvfb::ProgramInXvfb(Options options, const Files& files) {
  // Screenshots of an earlier run of the same test would only mislead.
  std::error_code ignored;
  std::filesystem::remove_all(artefactDirectory(), ignored);
  working_directory_ = options.working_directory;
  // The default working directory is a subdirectory, so the logs written to the run directory do
  // not appear among the program's files.
  if (working_directory_.empty()) {
    working_directory_ = run_directory_.file("work");
    std::filesystem::create_directory(working_directory_);
  }
  for (const auto& [name, bytes] : files) {
    std::ofstream out{working_directory_ + "/" + name, std::ios::binary};
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream in a failed state too, so this check also covers a file that
    // could not be created.
    if (!out) throw std::runtime_error("cannot write " + name + " into the working directory");
  }
  xvfb_ = std::make_unique<XvfbServer>(options.screen_width_px, options.screen_height_px,
                                       run_directory_.file("xvfb.log"));
  session_ = std::make_unique<XSession>(xvfb_->displayName());
  // The layout is set before the program starts, so the program finds it in place from its first
  // key on.
  if (!options.keyboard_layout.empty()) {
    ChildOptions setxkbmap_options;
    setxkbmap_options.stderr_path = run_directory_.file("setxkbmap.txt");
    ChildProcess setxkbmap{{"/usr/bin/setxkbmap", "-display", xvfb_->displayName(), "-layout",
                            options.keyboard_layout},
                           setxkbmap_options};
    // A timeout gives an empty optional, which is unequal to 0 and so counts as a failure too.
    if (setxkbmap.waitForExit(10s) != 0) {
      throw std::runtime_error("setxkbmap -layout " + options.keyboard_layout +
                               " failed: " + readWholeFile(run_directory_.file("setxkbmap.txt")));
    }
  }

  ChildOptions program_options;
  program_options.working_directory = working_directory_;
  program_options.environment = {{"DISPLAY", xvfb_->displayName()},
                                 {"WAYLAND_DISPLAY", std::nullopt},
                                 {"SDL_VIDEODRIVER", std::nullopt}};
  // The caller's values are assigned last and replace the defaults above when the names are the
  // same.
  for (const auto& [name, value] : options.environment) program_options.environment[name] = value;
  program_options.stdout_path = run_directory_.file("stdout.txt");
  program_options.stderr_path = run_directory_.file("stderr.txt");
  // The package test points this at the binary that the .deb installed.
  const char* installed = std::getenv("NOPEUSTESTI_E2E_BINARY");
  const std::string binary = installed != nullptr ? installed : NOPEUSTESTI_BINARY;
  std::vector<std::string> argv{binary};
  argv.insert(argv.end(), options.arguments.begin(), options.arguments.end());
  program_ = std::make_unique<ChildProcess>(argv, program_options);

  const auto window = session_->waitForWindow(program_->pid(), "Nopeustesti", 10s);
  if (!window) {
    throw std::runtime_error("no window \"Nopeustesti\" of the program appeared; its stderr: " +
                             programStderr());
  }
  window_ = *window;
  // X sends key events to the window that has the focus, so no test may type before this has
  // succeeded.
  if (!session_->focus(window_, 5s)) throw std::runtime_error("the window did not get the focus");
}

// This does not run when the constructor throws; the members then clean up through their own
// destructors.
ProgramInXvfb::~ProgramInXvfb() {
  if (::testing::Test::HasFailure()) {
    const std::string directory = artefactDirectory();
    std::filesystem::create_directories(directory);
    std::error_code ignored;
    std::filesystem::copy_file(run_directory_.file("stderr.txt"), directory + "/stderr.txt",
                               std::filesystem::copy_options::overwrite_existing, ignored);
    std::filesystem::copy_file(run_directory_.file("xvfb.log"), directory + "/xvfb.log",
                               std::filesystem::copy_options::overwrite_existing, ignored);
  }
  // The program first: it must not outlive its display, nor the display the test.
  if (program_) program_->stop(SIGKILL, 2s);
  // The session is a client of the server, so it closes while the server is still there.
  session_.reset();
  xvfb_.reset();
}

std::string ProgramInXvfb::programStderr() const {
  return readWholeFile(run_directory_.file("stderr.txt"));
}

// Takes one picture of the window and reads it as a display. On an early return only the fields
// set so far mean anything, so callers must look at error before they use screen.
ScreenCapture ProgramInXvfb::capture() {
  ScreenCapture result;
  const auto geometry = session_->geometry(window_);
  if (!geometry) {
    result.error = "the window is gone: " + session_->takeError();
    return result;
  }
  result.geometry = *geometry;
  const WindowGeometry& g = *geometry;
  // The largest whole scale that fits both ways: a window 2.5 displays wide and 3 high gives 2. A
  // window smaller than the display in either direction gives 0.
  result.scale = std::min(g.width / kScreenWidthPx, g.height / kScreenHeightPx);
  if (result.scale < 1) {
    result.error = "the window (" + std::to_string(g.width) + " x " + std::to_string(g.height) +
                   ") is smaller than the display";
    return result;
  }
  // The picture is cut from the root window, which has no pixels beyond the edges of the screen.
  if (g.x < 0 || g.y < 0 || g.x + g.width > session_->screenWidth() ||
      g.y + g.height > session_->screenHeight()) {
    result.error = "the window is not wholly on the screen";
    return result;
  }
  result.window = session_->captureRoot(g.x, g.y, g.width, g.height);

  // The display sits centred, as SDL's integer scaling places it.
  const int scale = result.scale;
  // An odd spare pixel falls to the right or the bottom: 21 spare columns give 10 on the left and
  // 11 on the right.
  const int left = (g.width - kScreenWidthPx * scale) / 2;
  const int top = (g.height - kScreenHeightPx * scale) / 2;
  int errors = 0;
  // Keeps the first message and counts the rest, so that a wholly wrong window does not give a
  // message for each pixel.
  auto fail = [&](const std::string& what) {
    if (errors++ == 0) result.error = what;
  };
  for (int y = 0; y < g.height; ++y) {
    for (int x = 0; x < g.width; ++x) {
      const std::uint8_t* rgb = result.window.at(x, y);
      const int dx = x - left;
      const int dy = y - top;
      const bool inside =
          dx >= 0 && dy >= 0 && dx < kScreenWidthPx * scale && dy < kScreenHeightPx * scale;
      if (!inside) {
        if (rgb[0] != 0 || rgb[1] != 0 || rgb[2] != 0) {
          fail("the border around the display is not black at " + describePixel(x, y, rgb));
        }
        continue;
      }
      const auto colour = paletteColour(rgb);
      if (!colour) {
        fail("a colour outside the palette at " + describePixel(x, y, rgb));
        continue;
      }
      const int sx = dx / scale;
      const int sy = dy / scale;
      // The scan meets the top left pixel of each block first; it sets the colour and the rest of
      // the block must agree. At scale 2, display pixel (3, 1) is set from offset (6, 2) and
      // compared at (7, 2), (6, 3) and (7, 3).
      if (dx % scale == 0 && dy % scale == 0) {
        result.screen.row(sy)[sx] = static_cast<std::uint8_t>(*colour);
      } else if (result.screen.at(sx, sy) != *colour) {
        fail("display pixel (" + std::to_string(sx) + ", " + std::to_string(sy) +
             ") is not one even block at scale " + std::to_string(scale) + ": " +
             describePixel(x, y, rgb));
      }
    }
  }
  if (errors > 1) result.error += " (and " + std::to_string(errors - 1) + " more)";
  return result;
}

namespace {

// Whether the process is in the stopped state ('T' in /proc/PID/stat).
bool isStopped(pid_t pid) {
  const std::string stat = readWholeFile("/proc/" + std::to_string(pid) + "/stat");
  // The process name stands in parentheses and may itself contain spaces or ')', so the last ')'
  // is the one that ends it. The state letter comes after it and one space: "42 (a) b) T".
  const std::size_t end_of_name = stat.rfind(')');
  return end_of_name != std::string::npos && end_of_name + 2 < stat.size() &&
         stat[end_of_name + 2] == 'T';
}

// Stops the program for as long as it lives, and lets it go on whatever happens to the test.
class StoppedProgram {
 public:
  // Signals go only to a process not yet reaped, whose pid cannot belong to another.
  explicit StoppedProgram(ChildProcess& program) : program_(program) {
    if (!program_.running()) return;
    // SIGSTOP cannot be caught or ignored, but kill may return before the process has stopped,
    // hence the wait below.
    kill(program_.pid(), SIGSTOP);
    // A frame being put up at this moment must be finished before the capture.
    const auto deadline = std::chrono::steady_clock::now() + 200ms;
    while (program_.running() && !isStopped(program_.pid()) &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(100us);
    }
  }
  ~StoppedProgram() {
    if (program_.running()) kill(program_.pid(), SIGCONT);
  }
  // A copy would send SIGCONT at its own end while the other object still counts on a stopped
  // program.
  StoppedProgram(const StoppedProgram&) = delete;
  StoppedProgram& operator=(const StoppedProgram&) = delete;

 private:
  ChildProcess& program_;
};

}  // namespace

// Lets the program run in short slices and holds it still during each capture, so a slow capture
// does not make it miss passing screens. The done function is also called while the program is
// stopped and must not wait for it to react. A timeout adds no failure: the last capture is
// returned and the caller has to judge it.
ScreenCapture ProgramInXvfb::captureInSlices(const std::function<bool(const ScreenCapture&)>& done,
                                             std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    ScreenCapture screen;
    bool last = false;
    {
      const StoppedProgram stopped{*program_};
      screen = capture();
      last = done(screen) || !program_->running() || std::chrono::steady_clock::now() >= deadline;
    }
    // The stop has been lifted by now; a sleep inside the block would give the program no time to
    // move on.
    if (last) return screen;
    std::this_thread::sleep_for(3ms);
  }
}

// Uses the current step number without changing it, so the pictures of one step sort together:
// number 3, step "down to 3" and ".png" give "03-down_to_3.png".
std::string ProgramInXvfb::artefactPath(const std::string& step, const std::string& suffix) {
  char number[8];
  std::snprintf(number, sizeof number, "%02d", step_);
  return artefactDirectory() + "/" + number + "-" + safeName(step) + suffix;
}

std::string ProgramInXvfb::saveCapture(const std::string& step, const ScreenCapture& capture) {
  // Raised before any path is made, so that a later "-expected.png" of the same step gets the same
  // number.
  ++step_;
  const bool plain_window =
      capture.geometry.width == kScreenWidthPx && capture.geometry.height == kScreenHeightPx;
  // What could not be read as colour numbers, or a window that is more than the display, is
  // kept as the window showed it too.
  if ((!capture.error.empty() || !plain_window) && !capture.window.rgb.empty()) {
    writeRgbPng(artefactPath(step, "-window.png"), capture.window.width, capture.window.height,
                capture.window.rgb);
  }
  // After an error the colour numbers may be missing or only partly right, so they are not saved
  // as a screen.
  if (!capture.error.empty()) return artefactPath(step, "-window.png");
  const std::string path = artefactPath(step, ".png");
  writeFramebufferPng(path, capture.screen);
  return path;
}

// Polls until mismatch returns an empty string, the time is up or the program has ended. A picture
// is saved on success too. The failure is not fatal: the test goes on and gets the last capture.
ScreenCapture ProgramInXvfb::waitForScreen(
    const std::string& step, const std::function<std::string(const Framebuffer&)>& mismatch,
    std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    ScreenCapture screen = capture();
    const std::string problem = screen.error.empty() ? mismatch(screen.screen) : screen.error;
    // Decided after the capture, so even a zero timeout looks once, and a screen that comes right
    // at the last look still passes.
    const bool last =
        problem.empty() || std::chrono::steady_clock::now() >= deadline || !program_->running();
    if (last) {
      const std::string path = saveCapture(step, screen);
      if (!problem.empty()) {
        ADD_FAILURE() << "step \"" << step << "\": the screen did not come: " << problem
                      << (program_->running() ? "" : " (the program has ended)")
                      << "\n  capture: " << path;
      }
      return screen;
    }
    std::this_thread::sleep_for(20ms);
  }
}

ScreenCapture ProgramInXvfb::waitForScreen(const std::string& step, const Framebuffer& expected,
                                           std::chrono::milliseconds timeout) {
  ScreenCapture screen = waitForScreen(
      step, [&](const Framebuffer& actual) { return screenDifferences(actual, expected); },
      timeout);
  // The other overload returns no verdict, so the screens are compared again to learn whether the
  // expected one is worth saving beside the capture.
  if (!screen.error.empty() || !screenDifferences(screen.screen, expected).empty()) {
    writeFramebufferPng(artefactPath(step, "-expected.png"), expected);
  }
  return screen;
}

// Follows the convention of waitForScreen's mismatch function: empty means a match. The text is
// checked before the colour, so wrong text is reported without a word on its colour.
std::string textMismatch(const Framebuffer& fb, int row, int column, std::string_view text,
                         int colour) {
  const int length = static_cast<int>(text.size());
  const std::string where = "row " + std::to_string(row) + " column " + std::to_string(column);
  const std::string shown = testing::readText(fb, row, column, length);
  if (shown != text)
    return where + " reads \"" + shown + "\", expected \"" + std::string(text) + "\"";
  const int shown_colour = testing::textColour(fb, row, column, length);
  if (shown_colour != colour) {
    return where + " is in colour " + std::to_string(shown_colour) + ", expected " +
           std::to_string(colour);
  }
  return {};
}

// Compares colour numbers, not RGB values. The message counts every difference but lists the first
// five, for example "1 pixels differ: (3, 7) is 4 not 14;".
std::string screenDifferences(const Framebuffer& actual, const Framebuffer& expected) {
  int count = 0;
  std::ostringstream first;
  for (int y = 0; y < kScreenHeightPx; ++y) {
    for (int x = 0; x < kScreenWidthPx; ++x) {
      if (actual.at(x, y) == expected.at(x, y)) continue;
      if (count < 5) {
        first << " (" << x << ", " << y << ") is " << int{actual.at(x, y)} << " not "
              << int{expected.at(x, y)} << ";";
      }
      ++count;
    }
  }
  if (count == 0) return {};
  return std::to_string(count) + " pixels differ:" + first.str();
}

// Gives the screen to expect after these keys by running the program from its start with the whole
// list. The keys must leave it waiting for another one, so a key that ends the program does not
// belong in the list.
Framebuffer headlessScreen(const std::vector<std::string>& keys) {
  testing::ProgramRun run;
  if (run.run(keys)) {
    ADD_FAILURE() << "the program ended on the scripted platform instead of waiting for a key";
  }
  return run.screen();
}

}  // namespace nopeustesti::e2e
