#include <array>
#include <string>
#include <vector>

#include "console/keys.h"
#include "e2e/program_in_xvfb.h"
#include "platform/headless/headless_platform.h"
#include "support/screen_reader.h"

namespace nopeustesti::e2e {
namespace {

struct Item {
  int row;
  int length;
};
constexpr std::array<Item, 3> kItems{{{16, 15}, {17, 29}, {18, 17}}};

// Real keys go to the real window; after each, the window must show the highlight on the
// expected item, and exactly the screen the program draws after the same keys headless.
class MainMenuE2eTest : public E2eTest {
 protected:
  void press(const std::string& keysym, const std::string& key_text) {
    app().x().pressKey(keysym);
    keys_.push_back(key_text);
  }
  void type(const std::string& text) {
    app().x().typeText(text);
    keys_.push_back(text);
  }

  void expectHighlight(const std::string& step, int item) {
    const Framebuffer expected = headlessScreen(keys_);
    app().waitForScreen(step, [&](const Framebuffer& fb) -> std::string {
      for (int k = 1; k <= 3; ++k) {
        const Item& i = kItems[k - 1];
        const int want = k == item ? 14 : 4;
        const int colour = testing::textColour(fb, i.row, 20, i.length);
        if (colour != want) {
          return "item " + std::to_string(k) + " is in colour " + std::to_string(colour) +
                 ", expected " + std::to_string(want);
        }
      }
      return screenDifferences(fb, expected);
    });
    EXPECT_TRUE(app().program().running()) << "the program ended at step " << step;
  }

  void expectExitStatusZero() {
    const auto status = app().waitForExit();
    ASSERT_TRUE(status.has_value()) << "the program did not end";
    EXPECT_EQ(*status, 0);
  }

  std::vector<std::string> keys_;
};

TEST_F(MainMenuE2eTest, ArrowKeysMoveTheHighlightAndWrapAround) {
  expectHighlight("start", 1);
  press("Up", kUp);
  expectHighlight("up-from-1-wraps-to-3", 3);
  press("Up", kUp);
  expectHighlight("up-to-2", 2);
  press("Down", kDown);
  expectHighlight("down-to-3", 3);
  press("Down", kDown);
  expectHighlight("down-from-3-wraps-to-1", 1);
  press("Down", kDown);
  expectHighlight("down-to-2", 2);
}

// With NumLock off (as Xvfb starts) the keypad's 8 and 2 are the arrows.
TEST_F(MainMenuE2eTest, KeypadArrowsMoveTheHighlight) {
  press("KP_Down", kDown);
  expectHighlight("keypad-down-to-2", 2);
  press("KP_Down", kDown);
  expectHighlight("keypad-down-to-3", 3);
  press("KP_Up", kUp);
  expectHighlight("keypad-up-to-2", 2);
}

TEST_F(MainMenuE2eTest, DigitKeysOnlyMoveTheHighlight) {
  type("3");
  expectHighlight("3", 3);
  type("1");
  expectHighlight("1", 1);
  type("2");
  expectHighlight("2", 2);
}

TEST_F(MainMenuE2eTest, KeysWithoutAMeaningLeaveTheHighlightWhereItIs) {
  press("Down", kDown);
  expectHighlight("down-to-2", 2);
  type("x");
  type("4");
  type(" ");
  press("Left", std::string{'\0', 'K'});
  press("Right", std::string{'\0', 'M'});
  press("F1", std::string{'\0', ';'});
  press("Tab", "\t");
  // One key with a meaning last: once it shows, every key before it has been read.
  press("Down", kDown);
  expectHighlight("after-the-others-down-to-3", 3);
}

TEST_F(MainMenuE2eTest, EscHighlightsTheQuitItemAndASecondEscEndsTheProgram) {
  expectHighlight("start", 1);
  press("Escape", kEsc);
  expectHighlight("esc-highlights-3", 3);
  app().x().pressKey("Escape");
  expectExitStatusZero();
}

TEST_F(MainMenuE2eTest, EscOnTheQuitItemReachedByAnArrowEndsTheProgram) {
  press("Up", kUp);
  expectHighlight("up-to-3", 3);
  app().x().pressKey("Escape");
  expectExitStatusZero();
}

TEST_F(MainMenuE2eTest, EnterOnTheQuitItemEndsTheProgram) {
  type("3");
  expectHighlight("3", 3);
  app().x().pressKey("Return");
  expectExitStatusZero();
}

TEST_F(MainMenuE2eTest, KeypadEnterOnTheQuitItemEndsTheProgram) {
  press("Up", kUp);
  expectHighlight("up-to-3", 3);
  app().x().pressKey("KP_Enter");
  expectExitStatusZero();
}

TEST_F(MainMenuE2eTest, ClosingTheWindowEndsTheProgram) {
  expectHighlight("start", 1);
  app().x().requestClose(app().window());
  expectExitStatusZero();
}

// Alt+Enter is the window's own key: the menu must not see an Enter, which would start a run.
// Xvfb has no window manager to make the window fill the screen, so the test goes there and
// back and checks that the window then shows the display as before.
TEST_F(MainMenuE2eTest, AltEnterIsNoKeyOfTheMenu) {
  expectHighlight("start", 1);
  app().x().pressKey("Return", {"Alt_L"});
  app().x().pressKey("Return", {"Alt_L"});
  type("2");
  expectHighlight("after-alt-enter-twice-2", 2);
}

}  // namespace
}  // namespace nopeustesti::e2e
