#include <string>

#include "e2e/program_in_xvfb.h"
#include "support/expected_screens.h"
#include "support/screen_reader.h"

namespace nopeustesti::e2e {
namespace {

using testing::trimmedRow;

constexpr auto kRunTimeout = 90s;
constexpr auto kScreenTimeout = 20s;

const std::string kQuestion(testing::kSaveQuestion);

std::string questionProblem(const Framebuffer& fb) {
  if (std::string p = textMismatch(fb, 10, 5, kQuestion, 10); !p.empty()) return p;
  if (trimmedRow(fb, 12) != "") return "row 12 is not empty: the question is already answered";
  return {};
}

// "K" chosen in yellow, and the description entry's prompt under it.
std::string entryProblem(const Framebuffer& fb) {
  if (std::string p = textMismatch(fb, 10, 36, "K", 14); !p.empty()) return p;
  return textMismatch(fb, 12, 5, testing::kDescriptionPrompt, 10);
}

// On a Finnish keyboard ¨ and ´ are dead keys. The X input method waits for the key after one
// to combine the two; a letter that does not combine with it loses its character, and the key
// press alone must still reach the program.
class DeadKeyE2eTest : public E2eTest {
 protected:
  bool startInSetUp() const override { return false; }
  void SetUp() override {
    ProgramInXvfb::Options options;
    options.keyboard_layout = "fi";
    start(options);
  }
};

TEST_F(DeadKeyE2eTest, DiaeresisThenKAnswersTheSaveQuestion) {
  ASSERT_NE(program_, nullptr);
  app().waitForScreen("welcome", [](const Framebuffer& fb) {
    return textMismatch(fb, 3, 15, testing::kWelcomeGreeting, 10);
  });
  app().x().pressKey("Return");
  app().waitForScreen("question", questionProblem, kRunTimeout);

  app().x().pressKey("dead_diaeresis");
  app().x().pressKey("k");
  app().waitForScreen("entry", entryProblem, kScreenTimeout);

  // The entry takes the letters typed after it as they are.
  app().x().typeText("Kone");
  app().waitForScreen("typed",
                      [](const Framebuffer& fb) { return textMismatch(fb, 14, 10, "Kone", 14); });
}

TEST_F(DeadKeyE2eTest, CombinationsWithoutACharacterAnswerWithTheKeyPressed) {
  ASSERT_NE(program_, nullptr);
  app().waitForScreen("welcome", [](const Framebuffer& fb) {
    return textMismatch(fb, 3, 15, testing::kWelcomeGreeting, 10);
  });
  app().x().pressKey("Return");
  app().waitForScreen("question", questionProblem, kRunTimeout);

  // Twice, the dead key types "´" itself, which answers nothing. "¨" and "E" combine into "Ë",
  // which the program's code page lacks: the key stands for itself and declines saving.
  app().x().pressKey("dead_acute");
  app().x().pressKey("dead_acute");
  app().x().pressKey("dead_diaeresis");
  app().x().pressKey("e", {"Shift_L"});
  app().waitForScreen("table", [](const Framebuffer& fb) {
    return trimmedRow(fb, 3).starts_with("Koneen nimi") ? ""
                                                        : "row 3: \"" + trimmedRow(fb, 3) + "\"";
  });
}

}  // namespace
}  // namespace nopeustesti::e2e
