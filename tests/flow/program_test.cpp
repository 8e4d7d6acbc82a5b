#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/expected_screens.h"
#include "support/program_run.h"
#include "support/results_file.h"
#include "support/screen_reader.h"
#include "support/table_screen_reader.h"

namespace nopeustesti::testing {
namespace {

const std::string kResultsFile = "vekaro42.dat";

std::string hintRow() {
  std::string row = "    " + std::string(kScrollHint);
  row.resize(80, ' ');
  return row;
}

// The screen a frame shows. The table's frames are named with the description in the page's
// first row, so that a scroll shows as a new screen.
// Whether the screen shows the text from (row, column) on.
bool shows(const Framebuffer& fb, int row, int column, std::string_view text) {
  return readText(fb, row, column, static_cast<int>(text.size())) == text;
}

std::string screenName(const Framebuffer& fb) {
  if (readText(fb, 3, 15, 10) == "Tervetuloa") return "welcome";
  const std::string header = readText(fb, 1, 1, 10);
  if (header.starts_with("Vaihe ") && header.ends_with("/4:")) return "phase" + header.substr(6, 1);
  if (readText(fb, 1, 1, 17) == "Testi suoritettu!") {
    if (shows(fb, 16, 15, kSavedMessage)) return "saved";
    if (shows(fb, 16, 15, kNotSavedMessage)) return "notSaved";
    if (readText(fb, 12, 5, 8) == "Kirjoita") return "entry";
    return "question";
  }
  if (shows(fb, 1, 1, kTableTitle)) {
    std::string name = shows(fb, 21, 5, kRestartMenuTitle) ? "menu"
                       : readRow(fb, 18) == hintRow()      ? "hint"
                                                           : "table";
    std::string first = readText(fb, tableRow(1), 1, 20);
    first.erase(first.find_last_not_of(' ') + 1);
    if (!first.empty()) name += " " + first;
    return name;
  }
  return "other";
}

// The screens the program went through, as the frames shown at its key polls found them; a
// screen shown in several frames in a row is named once.
class FlowTrace {
 public:
  explicit FlowTrace(HeadlessPlatform& platform) {
    platform.setShowObserver([this](const Framebuffer& fb) {
      const std::string name = screenName(fb);
      if (screens_.empty() || screens_.back() != name) {
        screens_.push_back(name);
        if (on_new_screen_) on_new_screen_(name, fb);
      }
    });
  }
  // Called with the first frame of every new screen.
  void onNewScreen(std::function<void(const std::string&, const Framebuffer&)> callback) {
    on_new_screen_ = std::move(callback);
  }
  const std::vector<std::string>& screens() const { return screens_; }

 private:
  std::vector<std::string> screens_;
  std::function<void(const std::string&, const Framebuffer&)> on_new_screen_;
};

using Screens = std::vector<std::string>;

Screens joined(Screens a, const Screens& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const Screens kRun{"phase1", "phase2", "phase3", "phase4"};
const Screens kRunToQuestion = joined(kRun, {"question"});

std::vector<std::string> keysThenEsc(int other_keys) {
  std::vector<std::string> keys{kEnter};
  keys.insert(keys.end(), static_cast<std::size_t>(other_keys), "a");
  keys.push_back(kEsc);
  return keys;
}

struct FlowCase {
  const char* name;
  int records;  // numbered records in the results file at the start; 0 for no file
  std::vector<std::string> keys;
  Screens screens;
  bool ends;         // with status 0; otherwise the program waits for a key at the last screen
  bool fileWritten;  // a results file exists at the end when there was none at the start
};

class ScreenFlow : public ::testing::TestWithParam<FlowCase> {};

TEST_P(ScreenFlow, FollowsEachEdge) {
  const FlowCase& c = GetParam();
  ProgramRun run;
  // A second between clock readings, so that a run has a total to scale a bar by.
  run.platform().setHundredthsPerReading(100);
  if (c.records > 0) run.dir().write(kResultsFile, resultsFileBytes(koneRecords(c.records)));
  FlowTrace trace(run.platform());
  const bool ended = run.run(c.keys);
  EXPECT_EQ(trace.screens(), c.screens);
  EXPECT_EQ(ended, c.ends);
  if (ended) {
    EXPECT_EQ(run.exitStatus(), 0);
  }
  if (c.records == 0) {
    EXPECT_EQ(run.dir().exists(kResultsFile), c.fileWritten);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Edges, ScreenFlow,
    ::testing::Values(
        FlowCase{"startShowsTheWelcomeScreenWithTheMainMenu", 0, {}, {"welcome"}, false, false},
        FlowCase{"mainItem1Runs", 0, {kEnter}, joined({"welcome"}, kRunToQuestion), false, false},
        FlowCase{"mainItem2OpensTheTable", 0, {"2", kEnter}, {"welcome", "menu"}, false, false},
        FlowCase{"mainItem2ByArrowOpensTheTable",
                 3,
                 {kDown, kEnter},
                 {"welcome", "menu Kone 01"},
                 false,
                 false},
        FlowCase{"mainItem3Ends", 0, {"3", kEnter}, {"welcome"}, true, false},
        FlowCase{"escOnMainItem3Ends", 0, {kUp, kEsc}, {"welcome"}, true, false},
        FlowCase{"secondEscInMainMenuEnds", 0, {kEsc, kEsc}, {"welcome"}, true, false},
        FlowCase{"escInPhase1OpensTheTable",
                 0,
                 {kEnter, kEsc},
                 {"welcome", "phase1", "menu"},
                 false,
                 false},
        FlowCase{"escInPhase3OpensTheTable",
                 0,
                 keysThenEsc(125),
                 {"welcome", "phase1", "phase2", "phase3", "menu"},
                 false,
                 false},
        FlowCase{"escAtTheLastPollOfPhase4OpensTheTable", 2, keysThenEsc(249),
                 joined(joined({"welcome"}, kRun), {"menu Kone 01"}), false, false},
        FlowCase{"noAtTheSaveQuestionOpensTheTable",
                 0,
                 {kEnter, kUntilIdle, "e"},
                 joined(joined({"welcome"}, kRunToQuestion), {"menu"}),
                 false,
                 false},
        FlowCase{"capitalNoAtTheSaveQuestionOpensTheTable",
                 1,
                 {kEnter, kUntilIdle, "E"},
                 joined(joined({"welcome"}, kRunToQuestion), {"menu Kone 01"}),
                 false,
                 false},
        FlowCase{"yesAtTheSaveQuestionStartsTheEntry",
                 0,
                 {kEnter, kUntilIdle, "k"},
                 joined(joined({"welcome"}, kRunToQuestion), {"entry"}),
                 false,
                 false},
        FlowCase{"capitalYesAtTheSaveQuestionStartsTheEntry",
                 0,
                 {kEnter, kUntilIdle, "K", "x"},
                 joined(joined({"welcome"}, kRunToQuestion), {"entry"}),
                 false,
                 false},
        FlowCase{"enterOnAnEmptyDescriptionStaysInTheEntry",
                 0,
                 {kEnter, kUntilIdle, "k", kEnter},
                 joined(joined({"welcome"}, kRunToQuestion), {"entry"}),
                 false,
                 false},
        FlowCase{"enterOnADescriptionSavesAndWaits",
                 0,
                 {kEnter, kUntilIdle, "k", "A", kEnter},
                 joined(joined({"welcome"}, kRunToQuestion), {"entry", "saved"}),
                 false,
                 true},
        FlowCase{"theKeyAfterTheSaveOpensTheTable",
                 0,
                 {kEnter, kUntilIdle, "k", "A", kEnter, "x"},
                 joined(joined({"welcome"}, kRunToQuestion), {"entry", "saved", "menu A"}),
                 false,
                 true},
        FlowCase{"escInTheEntryOpensTheTable",
                 0,
                 {kEnter, kUntilIdle, "k", "A", kEsc},
                 joined(joined({"welcome"}, kRunToQuestion), {"entry", "menu"}),
                 false,
                 false},
        FlowCase{"aFullPageWaitsAtTheHint",
                 14,
                 {"2", kEnter},
                 {"welcome", "hint Kone 01"},
                 false,
                 false},
        FlowCase{"anArrowAfterAFullPageDrawsThePageAgain",
                 14,
                 {"2", kEnter, kDown, kUp},
                 {"welcome", "hint Kone 01", "hint Kone 02", "hint Kone 01"},
                 false,
                 false},
        FlowCase{"anotherKeyAfterAFullPageOpensTheRestartMenu",
                 14,
                 {"2", kEnter, "x"},
                 {"welcome", "hint Kone 01", "menu Kone 01"},
                 false,
                 false},
        FlowCase{"aPageThatIsNotFullOpensTheRestartMenuAtOnce",
                 12,
                 {"2", kEnter},
                 {"welcome", "menu Kone 01"},
                 false,
                 false},
        FlowCase{"restartItem1RunsWithoutTheWelcomeScreen",
                 0,
                 {"2", kEnter, kEnter},
                 joined({"welcome", "menu"}, kRunToQuestion),
                 false,
                 false},
        FlowCase{"restartItem1AfterMovingTheHighlight",
                 0,
                 {"2", kEnter, kDown, kUp, "2", "1", kEnter},
                 joined({"welcome", "menu"}, kRunToQuestion),
                 false,
                 false},
        FlowCase{
            "restartItem2Ends", 0, {"2", kEnter, "2", kEnter}, {"welcome", "menu"}, true, false},
        FlowCase{"escOnRestartItem2Ends",
                 0,
                 {"2", kEnter, kEsc, kEsc},
                 {"welcome", "menu"},
                 true,
                 false},
        FlowCase{"aRunFromTheRestartMenuAfterARun",
                 0,
                 {kEnter, kUntilIdle, "e", kEnter},
                 joined(joined(joined({"welcome"}, kRunToQuestion), {"menu"}), kRunToQuestion),
                 false,
                 false},
        // The table is entered anew from its first record, whatever page it was left on.
        FlowCase{"theTableStartsAgainFromItsFirstRecord",
                 20,
                 {"2", kEnter, kDown, kDown, "x", kEnter, kEsc},
                 {"welcome", "hint Kone 01", "hint Kone 02", "hint Kone 03", "menu Kone 03",
                  "phase1", "hint Kone 01"},
                 false,
                 false}),
    [](const auto& info) { return std::string(info.param.name); });

struct QuitCase {
  const char* name;
  std::vector<std::string> keys;
  std::string closedAt;  // the screen at whose first frame the window is closed
};

class ClosingTheWindow : public ::testing::TestWithParam<QuitCase> {};

TEST_P(ClosingTheWindow, EndsTheProgramWithStatusZero) {
  ProgramRun run;
  run.dir().write(kResultsFile, resultsFileBytes(koneRecords(14)));
  FlowTrace trace(run.platform());
  trace.onNewScreen([&](const std::string& name, const Framebuffer&) {
    if (name == GetParam().closedAt) run.platform().requestQuit();
  });
  ASSERT_TRUE(run.run(GetParam().keys));
  EXPECT_EQ(run.exitStatus(), 0);
  EXPECT_EQ(trace.screens().back(), GetParam().closedAt);
  // Nothing was saved on the way out: the file holds the fourteen records it held.
  EXPECT_EQ(run.dir().read(kResultsFile), resultsFileBytes(koneRecords(14)));
}

INSTANTIATE_TEST_SUITE_P(
    Screens, ClosingTheWindow,
    ::testing::Values(QuitCase{"inTheMainMenu", {}, "welcome"},
                      QuitCase{"duringARun", {kEnter}, "phase2"},
                      QuitCase{"atTheSaveQuestion", {kEnter, kUntilIdle, "k"}, "question"},
                      QuitCase{"inTheEntry", {kEnter, kUntilIdle, "k", "A", kEnter}, "entry"},
                      QuitCase{"atTheScrollHint", {"2", kEnter, kDown}, "hint Kone 01"},
                      QuitCase{"inTheRestartMenu", {"2", kEnter, "x", kEnter}, "menu Kone 01"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RestartMenu, IsDrawnOverTheTableWithoutClearingIt) {
  ProgramRun run;
  run.dir().write(kResultsFile, resultsFileBytes(koneRecords(14)));
  FlowTrace trace(run.platform());
  Framebuffer table;
  trace.onNewScreen([&](const std::string& name, const Framebuffer& fb) {
    if (name == "hint Kone 01") table = fb;
  });
  ASSERT_FALSE(run.run({"2", kEnter, "x"}));
  ASSERT_EQ(trace.screens().back(), "menu Kone 01");
  EXPECT_TRUE(restartMenuShown(run.screen(), 1));
  // Every pixel outside the menu's texts is as the table's page left it.
  auto in_menu_text = [](int x, int y) {
    const int row = y / 16 + 1;
    const int column = x / 8 + 1;
    return (row == 21 && column >= 5 && column <= 17) ||
           (row == 23 && column >= 10 && column <= 38) ||
           (row == 24 && column >= 10 && column <= 26);
  };
  int changed = 0;
  for (int y = 0; y < kScreenHeightPx; ++y) {
    for (int x = 0; x < kScreenWidthPx; ++x) {
      if (!in_menu_text(x, y) && run.screen().at(x, y) != table.at(x, y)) ++changed;
    }
  }
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(wholeRowsFromTop(run.screen()), 13);
}

TEST(RestartMenu, ItemOneShowsAFreshPhaseOneScreen) {
  ProgramRun run;
  run.dir().write(kResultsFile, resultsFileBytes(koneRecords(3)));
  FlowTrace trace(run.platform());
  Framebuffer first_phase_frame;
  bool after_menu = false;
  int phase_screens = 0;
  trace.onNewScreen([&](const std::string& name, const Framebuffer& fb) {
    if (name.starts_with("menu")) after_menu = true;
    if (name == "phase1" && after_menu && phase_screens++ == 0) first_phase_frame = fb;
  });
  // A first run fills the progress bar; declining to save leads to the table.
  ASSERT_FALSE(run.run({kEnter, kUntilIdle, "e", kEnter}));
  ASSERT_EQ(phase_screens, 1);
  const Screens expected =
      joined(joined(joined({"welcome"}, kRunToQuestion), {"menu Kone 01"}), kRunToQuestion);
  EXPECT_EQ(trace.screens(), expected);

  // The first frame of the new run is shown at its first poll, after the figure went from 0 to 1:
  // the header, the figure and the bar to x = 6 in the frame, and nothing else on the screen.
  const Framebuffer& fb = first_phase_frame;
  EXPECT_EQ(trimmedRow(fb, 1), kPhaseHeadings[0]);
  EXPECT_EQ(trimmedRow(fb, 2), kPhaseCaptions[0]);
  EXPECT_EQ(readText(fb, 3, 15, 4), "  1%");
  int stray = 0;
  for (int y = 32; y < kScreenHeightPx; ++y) {
    for (int x = 0; x < kScreenWidthPx; ++x) {
      if (y < 48 && x >= 112 && x < 144) continue;  // the figure and the sign
      const bool outline = ((x == 4 || x == 106) && y >= 34 && y <= 46) ||
                           ((y == 34 || y == 46) && x >= 4 && x <= 106);
      const bool bar = x >= 5 && x <= 6 && y >= 35 && y <= 45;
      const int expected_colour = outline ? 10 : bar ? 4 : 0;
      if (fb.at(x, y) != expected_colour) ++stray;
    }
  }
  EXPECT_EQ(stray, 0);
}

TimeOfDay at(int h, int m, int s, int hundredths) {
  return {h, m, s, hundredths};
}

std::vector<std::string> typed(const std::string& text) {
  std::vector<std::string> keys;
  for (char c : text) keys.emplace_back(1, c);
  return keys;
}

std::vector<std::string> joinedKeys(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(TypicalUse, TwoRunsWithASaveEachFromStartToEnd) {
  ProgramRun run;
  // Readings a 1/256 s grid holds exactly, so the times are exact: the first run takes 1.5, 3.5,
  // 5.25 and 10.25 s, 20.5 s in all; the second .75, 1.75, 2.5 and 5.25 s, 10.25 s in all.
  run.platform().setReadings({at(12, 0, 0, 0), at(12, 0, 1, 50), at(12, 0, 5, 0), at(12, 0, 10, 25),
                              at(12, 0, 20, 50), at(12, 1, 40, 0), at(12, 1, 40, 75),
                              at(12, 1, 42, 50), at(12, 1, 45, 0), at(12, 1, 50, 25)});
  FlowTrace trace(run.platform());
  Framebuffer first_table;
  trace.onNewScreen([&](const std::string& name, const Framebuffer& fb) {
    if (name == "menu PC") first_table = fb;
  });
  std::vector<std::string> keys{kEnter, kUntilIdle, "k"};
  keys = joinedKeys(keys, typed("PC"));
  keys =
      joinedKeys(keys, {kEnter, "x", kEnter, kUntilIdle, "k", "M", "2", kEnter, "x", "2", kEnter});
  ASSERT_TRUE(run.run(keys));
  EXPECT_EQ(run.exitStatus(), 0);
  EXPECT_EQ(run.platform().keysLeft(), 0u);

  const Screens expected =
      joined(joined(joined({"welcome"}, kRunToQuestion), {"entry", "saved", "menu PC"}),
             joined(kRunToQuestion, {"entry", "saved", "menu M2"}));
  EXPECT_EQ(trace.screens(), expected);

  const std::string pc =
      expectedRowText("PC", {" 1.5 ", " 3.5 ", " 5.25 ", " 10.25 "}, "", "20.50");
  const std::string m2 = expectedRowText("M2", {" .75 ", " 1.75 ", " 2.5 ", " 5.25 "}, "", "10.25");
  // After the first save the table holds the one record.
  EXPECT_EQ(readText(first_table, tableRow(1), 1, 62), pc);
  EXPECT_TRUE(barIs(first_table, 1, 610));
  EXPECT_EQ(wholeRowsFromTop(first_table), 1);
  EXPECT_TRUE(restartMenuShown(first_table, 1));

  // The faster second run stands first; the first run's bar is half as long.
  EXPECT_EQ(run.dir().read(kResultsFile),
            "M2\r\n .75 \r\n 1.75 \r\n 2.5 \r\n 5.25 \r\n 10.25 \r\n"
            "PC\r\n 1.5 \r\n 3.5 \r\n 5.25 \r\n 10.25 \r\n 20.5 \r\n\r\n");
  const Framebuffer& fb = run.screen();
  EXPECT_EQ(readText(fb, tableRow(1), 1, 62), m2);
  EXPECT_EQ(readText(fb, tableRow(2), 1, 62), pc);
  EXPECT_TRUE(barIs(fb, 1, 610));
  EXPECT_TRUE(barIs(fb, 2, 570));
  EXPECT_EQ(wholeRowsFromTop(fb), 2);
  EXPECT_TRUE(fixedTableTextsShown(fb));
  EXPECT_TRUE(restartMenuShown(fb, 2));
  EXPECT_FALSE(run.dir().exists("valiaik.tmp"));
}

TEST(TypicalUse, TheTableAfterASaveStartsAtTheFirstRecordAndIgnoresTheSaveKey) {
  ProgramRun run;
  run.dir().write(kResultsFile, resultsFileBytes(koneRecords(13)));
  // A run of 500 s: its record goes behind the thirteen saved ones, off the first page.
  run.platform().setReadings(
      {at(12, 0, 0, 0), at(12, 0, 1, 0), at(12, 0, 2, 0), at(12, 0, 3, 0), at(12, 8, 20, 0)});
  FlowTrace trace(run.platform());
  // The key that ends the save's message is an arrow: it must not scroll the table.
  ASSERT_FALSE(run.run({kEnter, kUntilIdle, "k", "S", kEnter, kDown}));
  const Screens expected =
      joined(joined({"welcome"}, kRunToQuestion), {"entry", "saved", "hint Kone 01"});
  EXPECT_EQ(trace.screens(), expected);
  for (int j = 1; j <= 13; ++j) {
    EXPECT_EQ(readText(run.screen(), tableRow(j), 1, 62), koneRowText(j)) << "row " << j;
  }
  std::vector<RecordLines> records = koneRecords(13);
  records.push_back({"S", {" 1 ", " 1 ", " 1 ", " 497 ", " 500 "}});
  EXPECT_EQ(run.dir().read(kResultsFile), resultsFileBytes(records));
  EXPECT_EQ(run.state().table.recordCount, 14);
}

}  // namespace
}  // namespace nopeustesti::testing
