/*
 * Drives the results screen with scripted keys on a headless platform and checks the screen it
 * names next, the text and colours left in the framebuffer, and the description stored in the
 * program state. Each test goes through show(), where running out of keys is an expected outcome:
 * the drawing stays as it was at the key wait and can be read afterwards. The parameterised tests
 * feed key lists to the description entry and compare what remains on its row.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "console/keys.h"
#include "platform/headless/headless_platform.h"
#include "results/results_screen.h"
#include "run_data/program_state.h"
#include "support/expected_screens.h"
#include "support/screen_reader.h"
#include "support/temp_dir.h"

namespace nopeustesti::testing {
namespace {

// The results screen on its own, after a run whose readings the test chose.
class ResultsScreen : public ::testing::Test {
 protected:
  ResultsScreen() : state_(platform_, dir_.path()) {
    state_.console.enterGraphicsMode();
    // The tests expect the question and the prompts in this colour, so a change here must be
    // matched there.
    state_.console.setColor(10);
    state_.stamps = {43200, 43201, 43202, 43203, 43204};
  }

  // The screen that follows, or nothing when the keys ran out at a key wait.
  std::optional<Screen> show(const std::vector<std::string>& keys) {
    platform_.queueKeys(keys);
    try {
      // A returned screen means some key ended the screen; a test that expects nothing proves that
      // every queued key left it waiting.
      return showResults(state_);
    } catch (const ScriptExhausted&) {
      return std::nullopt;
    }
  }
  const Framebuffer& fb() const { return state_.console.framebuffer(); }
  // Row 14 from column 10: the description, the mark and the blanks behind it.
  std::string entryLine() const { return readText(fb(), 14, 10, 24); }

  // Members are built in this order, and state_ takes the platform and the folder's path in its
  // constructor, so it must stay last.
  TempDir dir_;
  HeadlessPlatform platform_;
  ProgramState state_;
};

TEST_F(ResultsScreen, SaveQuestionIgnoresEveryKeyButItsAnswers) {
  EXPECT_EQ(show({kEsc, kEnter, kUp, "x", "1", " ", "j"}), std::nullopt);
  EXPECT_EQ(trimmedRow(fb(), 12), "") << "the entry has not started";
  EXPECT_EQ(textColour(fb(), 10, 36, 1), 10);
}

TEST_F(ResultsScreen, NoAtTheQuestionLeadsToTheTable) {
  EXPECT_EQ(show({"E"}), Screen::ComparisonTable);
  EXPECT_EQ(show({"e"}), Screen::ComparisonTable);
}

TEST_F(ResultsScreen, LowerCaseYesTurnsTheCapitalKYellowAndStartsTheEntry) {
  EXPECT_EQ(show({"k"}), std::nullopt);
  EXPECT_EQ(readText(fb(), 10, 5, 35), kSaveQuestion);
  EXPECT_EQ(textColour(fb(), 10, 36, 1), 14);
  // 31 columns from column 5 end at column 35, just before the K at column 36, so only the K may
  // change colour.
  EXPECT_EQ(textColour(fb(), 10, 5, 31), 10);
  EXPECT_EQ(trimmedRow(fb(), 12), "    " + std::string(kDescriptionPrompt));
  EXPECT_EQ(trimmedRow(fb(), 13), "    (esim. nimi, merkki, malli, omistaja)");
  EXPECT_EQ(textColour(fb(), 12, 5, 46), 10);
  EXPECT_EQ(entryLine(), "_" + std::string(23, ' '));
  EXPECT_EQ(textColour(fb(), 14, 10, 1), 12);
}

struct EntryCase {
  const char* name;
  std::vector<std::string> keys;  // after "K"
  std::string shown;              // row 14 from column 10 while the entry waits
};

// ResultsScreen is already a gtest Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class DescriptionEntry : public ResultsScreen, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(DescriptionEntry, ShowsWhatTheKeysLeave) {
  std::vector<std::string> keys{"K"};
  keys.insert(keys.end(), GetParam().keys.begin(), GetParam().keys.end());
  EXPECT_EQ(show(keys), std::nullopt);
  std::string expected = GetParam().shown + "_";
  // The longest text is 20 characters and its mark makes 21, so padding to 24 also catches a mark
  // or letter left behind by an earlier key.
  expected.resize(24, ' ');
  EXPECT_EQ(entryLine(), expected);
  const int length = static_cast<int>(GetParam().shown.size());
  if (length > 0) {
    EXPECT_EQ(textColour(fb(), 14, 10, length), 14);
  }
  // The mark stands right behind the text: "PC 486" fills columns 10 to 15 and the mark is at 16.
  EXPECT_EQ(textColour(fb(), 14, 10 + length, 1), 12);
}

std::vector<std::string> typed(const std::string& text) {
  std::vector<std::string> keys;
  for (char c : text) keys.emplace_back(1, c);
  return keys;
}

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// In the full-entry cases a to t fill the 20 places and u is refused, so one backspace removes t
// and Z takes its place. The key that begins with a zero byte is built from a character list,
// because a plain literal would end at that byte. Case names become part of the test names, so
// they must be unique and without spaces.
INSTANTIATE_TEST_SUITE_P(
    Keys, DescriptionEntry,
    ::testing::Values(
        EntryCase{"letters", typed("PC 486"), "PC 486"},
        EntryCase{"finnishLetters", typed("\x84\x94\x8f\"x"), "\x84\x94\x8f\"x"},
        EntryCase{"refusedPunctuation", typed("a,b.c:d;e"), "abcde"},
        EntryCase{"spacesKeptAtBothEnds", typed("  a  "), "  a  "},
        EntryCase{"backspace", joined(typed("abc"), {kBackspace}), "ab"},
        EntryCase{"backspaceOnEmpty", {kBackspace, kBackspace}, ""},
        EntryCase{"enterOnEmptyDoesNothing", {kEnter, "a"}, "a"},
        EntryCase{"twentyFirstCharacterRefused", typed("abcdefghijklmnopqrstu "),
                  "abcdefghijklmnopqrst"},
        EntryCase{"twentyThenBackspace", joined(typed("abcdefghijklmnopqrstu"), {kBackspace, "Z"}),
                  "abcdefghijklmnopqrsZ"},
        EntryCase{"extendedAndControlKeysIgnored",
                  {"a", kUp, kDown, kLeft, std::string{'\0', ';'}, "\t", "\x7f", "\xa6", "\xff"},
                  "a\x7f"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ResultsScreen, EnterEndsTheEntryAndHandsTheDescriptionOverAsTyped) {
  EXPECT_EQ(show(joined({"k"}, joined(typed(" Oma \x84ly "), {kEnter}))), Screen::Save);
  EXPECT_EQ(state_.description, " Oma \x84ly ");
  EXPECT_EQ(entryLine(), " Oma \x84ly " + std::string(15, ' ')) << "the mark is gone";
  // The typed text is 9 characters with its outer spaces, which together with the 15 blanks above
  // makes the 24 columns read.
  EXPECT_EQ(textColour(fb(), 14, 10, 9), 14);
}

TEST_F(ResultsScreen, SpacesOnlyAreADescription) {
  EXPECT_EQ(show({"k", " ", kEnter}), Screen::Save);
  EXPECT_EQ(state_.description, " ");
}

TEST_F(ResultsScreen, EscInTheEntryLeadsToTheTableWithoutSaving) {
  EXPECT_EQ(show(joined({"k"}, joined(typed("abc"), {kEsc}))), Screen::ComparisonTable);
  EXPECT_FALSE(dir_.exists("vekaro42.dat"));
}

}  // namespace
}  // namespace nopeustesti::testing
