/*
 * Checks the welcome screen on the program's real window in two ways that cover for each other.
 * One test compares the window with the frame from headlessScreen; the other takes frame, texts
 * and colours straight from the pixels, so it does not rest on that frame. Its check returns the
 * first mismatch as text, and an empty string once the screen is right.
 */
#include <string>

#include "e2e/program_in_xvfb.h"
#include "support/expected_screens.h"
#include "support/screen_reader.h"

namespace nopeustesti::e2e {
namespace {

using testing::readText;
using testing::textColour;

class WelcomeScreenE2eTest : public E2eTest {};

TEST_F(WelcomeScreenE2eTest, WindowShowsWhatTheProgramDrawsPixelForPixel) {
  app().waitForScreen("welcome", headlessScreen({}));
}

// The welcome screen and the main menu read straight off the window, with no help from the
// program's own drawing code.
std::string welcomeScreenProblem(const Framebuffer& fb) {
  for (int y = 20; y <= 370; ++y) {
    if (fb.at(80, y) != 10) return "left side of the frame at y " + std::to_string(y);
    if (fb.at(550, y) != 10) return "right side of the frame at y " + std::to_string(y);
  }
  for (int x = 80; x <= 550; ++x) {
    if (fb.at(x, 20) != 10) return "top of the frame at x " + std::to_string(x);
    if (fb.at(x, 370) != 10) return "bottom of the frame at x " + std::to_string(x);
  }
  // An outline, not a filled box, and nothing beyond it.
  if (fb.at(81, 21) != 0 || fb.at(549, 369) != 0) return "the frame is filled";
  // One pixel outside each corner must be black: with corners at (80, 20) and (550, 370), a frame
  // one pixel wider to the left would colour (79, 20).
  if (fb.at(79, 20) != 0 || fb.at(551, 370) != 0 || fb.at(80, 19) != 0 || fb.at(550, 371) != 0) {
    return "the frame is too large";
  }

  for (const testing::PlacedText& t : testing::welcomeScreenTexts()) {
    const int length = static_cast<int>(t.text.size());
    const std::string shown = readText(fb, t.row, t.column, length);
    if (shown != t.text) return "row " + std::to_string(t.row) + " reads \"" + shown + "\"";
    const int colour = textColour(fb, t.row, t.column, length);
    if (colour != t.colour) {
      return "row " + std::to_string(t.row) + " is in colour " + std::to_string(colour);
    }
  }

  // Light green everywhere but in the menu items.
  for (int y = 0; y < kScreenHeightPx; ++y) {
    // Text rows are 16 pixels high and count from 0, so rows 15 to 17 cover y 240 to 287; colours
    // 4 and 14 pass only there.
    const bool item_row = y >= 15 * 16 && y < 18 * 16;
    for (int x = 0; x < kScreenWidthPx; ++x) {
      const int c = fb.at(x, y);
      if (c == 0 || c == 10) continue;
      if (item_row && (c == 4 || c == 14)) continue;
      return "colour " + std::to_string(c) + " at (" + std::to_string(x) + ", " +
             std::to_string(y) + ")";
    }
  }
  return {};
}

TEST_F(WelcomeScreenE2eTest, FrameTextsAndMenuAreWhereAndInTheColoursTheyShouldBe) {
  app().waitForScreen("welcome", welcomeScreenProblem);
}

}  // namespace
}  // namespace nopeustesti::e2e
