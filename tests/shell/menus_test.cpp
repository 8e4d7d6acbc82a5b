/*
 * Runs the program with scripted keys through ProgramRun and judges it by the screen it leaves,
 * its exit status and the keys it did not read. run() gives false while the program is still in a
 * screen after the last key and true once it has ended, so the tests assert that before they look
 * further. Expected texts come from the hand-written tables in the support code, and the
 * framebuffer is read back as rows of text and colours.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/expected_screens.h"
#include "support/program_run.h"
#include "support/screen_reader.h"

namespace nopeustesti::testing {
namespace {

TEST(WelcomeScreen, ShowsFrameTextsAndMenuInTheirColours) {
  ProgramRun run;
  ASSERT_FALSE(run.run());
  const Framebuffer& fb = run.screen();

  for (const PlacedText& e : welcomeScreenTexts()) {
    SCOPED_TRACE(e.text);
    // The frame's sides run through columns 11 and 69 of every text row, so those cells are not
    // glyphs.
    std::string expected(80, ' ');
    // Columns count from 1 and the string from 0, hence the minus one. Replacing as many
    // characters as the text has keeps the row at 80.
    expected.replace(e.column - 1, e.text.size(), e.text);
    expected[10] = expected[68] = '?';
    EXPECT_EQ(readRow(fb, e.row), expected);
    EXPECT_EQ(textColour(fb, e.row, e.column, static_cast<int>(e.text.size())), e.colour);
  }

  // The frame's outline and nothing else outside the text cells.
  int frame_pixels = 0;
  for (int y = 0; y < kScreenHeightPx; ++y) {
    for (int x = 0; x < kScreenWidthPx; ++x) {
      const bool on_frame = ((x == 80 || x == 550) && y >= 20 && y <= 370) ||
                            ((y == 20 || y == 370) && x >= 80 && x <= 550);
      if (on_frame) {
        ++frame_pixels;
        EXPECT_EQ(fb.at(x, y), 10) << x << "," << y;
      }
    }
  }
  // Two sides of 351 pixels (y 20 to 370) and two edges of 471 (x 80 to 550), less the four
  // corners counted twice, make 1640. The count shows that the loop really met the whole outline.
  EXPECT_EQ(frame_pixels, 2 * 351 + 2 * 471 - 4);
  // The eighteen rows without a text; the other twelve were compared whole in the first loop.
  for (int row : {1, 2, 4, 5, 8, 13, 15, 19, 20, 21, 22, 24, 25, 26, 27, 28, 29, 30}) {
    for (int column = 1; column <= 80; ++column) {
      const Cell cell = readCell(fb, row, column);
      // Cells the outline passes through. With cells of 8 by 16 pixels, x 80 and 550 lie in
      // columns 11 and 69, and y 20 and 370 in rows 2 and 24.
      const bool frame_cell = column == 11 || column == 69 || row == 2 || row == 24;
      if (!frame_cell) {
        EXPECT_EQ(cell.colour, kBlank) << row << "," << column;
      }
    }
  }
}

TEST(WelcomeScreen, LooksTheSameWithAResultsFilePresent) {
  ProgramRun without_file;
  ASSERT_FALSE(without_file.run());
  ProgramRun with_file;
  // The file has to be in place before run() starts the program.
  with_file.dir().write("vekaro42.dat", "PC\r\n 1 \r\n 1 \r\n 1 \r\n 1 \r\n 4 \r\n\r\n");
  ASSERT_FALSE(with_file.run());
  EXPECT_EQ(without_file.screen().pixels, with_file.screen().pixels);
}

// The item highlighted after the keys, read from the colours of rows 16 to 18.
int highlightedItem(const Framebuffer& fb) {
  // Stays 0 when no item is yellow; no case expects 0, so a lost highlight fails in the caller.
  int highlighted = 0;
  for (int item = 1; item <= 3; ++item) {
    // Item 1 is on row 15 + 1 = 16. Ten cells from column 20 lie within even the shortest label.
    const int colour = textColour(fb, 15 + item, 20, 10);
    if (colour == 14) {
      EXPECT_EQ(highlighted, 0) << "two items highlighted";
      highlighted = item;
    } else {
      EXPECT_EQ(colour, 4) << "item " << item;
    }
  }
  return highlighted;
}

// The name becomes part of the test's name, so it must be unique in its suite and hold only
// letters, digits or underscores.
struct MenuCase {
  const char* name;
  std::vector<std::string> keys;
  int highlighted;
};

class MainMenuKeys : public ::testing::TestWithParam<MenuCase> {};

TEST_P(MainMenuKeys, MoveTheHighlightOnly) {
  ProgramRun run;
  ASSERT_FALSE(run.run(GetParam().keys)) << "the program must still be in the menu";
  EXPECT_EQ(highlightedItem(run.screen()), GetParam().highlighted);
}

// The highlight wraps at both ends: three downs go 1, 2, 3, 1, and one up goes from 1 to 3. The
// last case moves to item 2 first, so that an ignored key which did act would show. Its NUL string
// is built from single characters because a plain literal would end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Keys, MainMenuKeys,
    ::testing::Values(MenuCase{"none", {}, 1}, MenuCase{"down", {kDown}, 2},
                      MenuCase{"downTwice", {kDown, kDown}, 3},
                      MenuCase{"downWrapsToFirst", {kDown, kDown, kDown}, 1},
                      MenuCase{"upWrapsToLast", {kUp}, 3}, MenuCase{"upFromLast", {kUp, kUp}, 2},
                      MenuCase{"digitThree", {"3"}, 3}, MenuCase{"digitTwo", {"2"}, 2},
                      MenuCase{"digitOneFromThree", {"3", "1"}, 1},
                      MenuCase{"digitFourIgnored", {"2", "4"}, 2},
                      MenuCase{"escHighlightsQuit", {kEsc}, 3},
                      MenuCase{"otherKeysIgnored",
                               {"2", "a", kLeft, kRight, std::string{'\0', ';'}, " ", kBackspace},
                               2}),
    [](const auto& info) { return std::string(info.param.name); });

struct EndCase {
  const char* name;
  std::vector<std::string> keys;
};

class MainMenuEnds : public ::testing::TestWithParam<EndCase> {};

// The keys first bring the highlight to item 3, where Esc or Enter then ends the program; a single
// Esc from item 1 only moves it there.
TEST_P(MainMenuEnds, WithStatusZeroAndKeysLeftUnread) {
  ProgramRun run;
  std::vector<std::string> keys = GetParam().keys;
  keys.push_back("x");  // must stay unread: the program ends at once
  ASSERT_TRUE(run.run(keys));
  EXPECT_EQ(run.exitStatus(), 0);
  // Exactly the added "x" remains: 0 would mean that it was read, 2 or more that the program ended
  // too early.
  EXPECT_EQ(run.platform().keysLeft(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Keys, MainMenuEnds,
                         ::testing::Values(EndCase{"escEsc", {kEsc, kEsc}},
                                           EndCase{"escAfterDigitThree", {"3", kEsc}},
                                           EndCase{"escAfterUp", {kUp, kEsc}},
                                           EndCase{"enterOnQuit", {"3", kEnter}},
                                           EndCase{"enterAfterEscOnQuit", {kEsc, kEnter}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MainMenu, ClosingTheWindowEndsWithStatusZero) {
  ProgramRun run;
  // Asked for before the run, so the program ends although the key "2" alone would leave it in the
  // menu.
  run.platform().requestQuit();
  ASSERT_TRUE(run.run({"2"}));
  EXPECT_EQ(run.exitStatus(), 0);
}

TEST(MainMenu, EnterOnItemTwoOpensTheTableWithoutAResultsFile) {
  ProgramRun run;
  ASSERT_FALSE(run.run({"2", kEnter}));
  const Framebuffer& fb = run.screen();
  EXPECT_EQ(trimmedRow(fb, 1), kTableTitle);
  // The title starts in column 5, so the trimmed row keeps four blanks in front of it.
  EXPECT_EQ(trimmedRow(fb, 21), "    " + std::string(kRestartMenuTitle));
  EXPECT_EQ(trimmedRow(fb, 16), "") << "the welcome screen is gone";
}

}  // namespace
}  // namespace nopeustesti::testing
