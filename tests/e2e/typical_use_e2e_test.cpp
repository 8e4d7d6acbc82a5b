#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/program_in_xvfb.h"
#include "support/expected_screens.h"
#include "support/results_file.h"
#include "support/screen_reader.h"

namespace nopeustesti::e2e {
namespace {

using testing::readText;
using testing::trimmedRow;

// A run takes a fraction of a second alone, but many seconds under AddressSanitizer on a
// machine busy with other tests.
constexpr auto kRunTimeout = 90s;
constexpr auto kScreenTimeout = 20s;

using testing::kResultsTitle;
using testing::kSavedMessage;
using testing::kSaveQuestion;

std::string rowName(int row) {
  return "row " + std::to_string(row);
}

// One row of the comparison table as the user expects it: the phase times in the form the
// results screen showed them (sign position and trailing blank included).
struct Record {
  std::string description;  // as the table shows it, in code page 437
  std::array<std::string, 4> phases;
  long total_hundredths = 0;
};

// The record the results screen shows, under the description about to be typed.
Record resultsRecord(const Framebuffer& fb, const std::string& description) {
  Record record{description, {}, 0};
  for (int k = 0; k < 5; ++k) {
    const std::string row = trimmedRow(fb, 5 + k);
    const std::string figure = row.size() > 35 ? row.substr(32, row.size() - 35) : "";
    if (figure.find_first_of("0123456789") == std::string::npos ||
        figure.find_first_not_of(" .0123456789") != std::string::npos) {
      ADD_FAILURE() << "row " << 5 + k << " of the results screen has no time: " << row;
    } else if (k < 4) {
      record.phases[k] = figure;
    } else {
      record.total_hundredths = std::lround(std::stod(figure) * 100);
    }
  }
  return record;
}

std::string resultsScreenProblem(const Framebuffer& fb) {
  if (std::string p = textMismatch(fb, 1, 1, kResultsTitle, 10); !p.empty()) return p;
  for (int row = 5; row <= 9; ++row) {
    if (!trimmedRow(fb, row).ends_with(" sek")) return rowName(row) + " has no time";
  }
  return textMismatch(fb, 10, 5, kSaveQuestion, 10);
}

std::string welcomeProblem(const Framebuffer& fb) {
  return textMismatch(fb, 3, 15, testing::kWelcomeGreeting, 10);
}

// The total as the table writes it: "###:" minutes from column 54 when there are any, then the
// seconds through "##.##" from column 58.
std::string minutesText(long hundredths) {
  const long minutes = hundredths / 6000;
  if (minutes == 0) return "    ";
  char text[24];
  std::snprintf(text, sizeof text, "%3ld:", minutes);
  return text;
}
std::string secondsText(long hundredths) {
  const long seconds = hundredths % 6000;
  char text[24];
  std::snprintf(text, sizeof text, "%2ld.%02ld", seconds / 100, seconds % 100);
  return text;
}

// The yellow bar of table row j, from x = 530 to the end worked out from the two totals. A
// fractional end may become either neighbouring pixel column.
std::string barProblem(const Framebuffer& fb, int j, double end) {
  const int top = 16 * j + 49;
  const int bottom = 16 * j + 61;
  const bool whole = std::abs(end - std::round(end)) < 1e-3;
  const int yellow_to = whole ? static_cast<int>(std::round(end)) : static_cast<int>(end);
  const int clear_from = whole ? yellow_to + 1 : static_cast<int>(std::ceil(end)) + 1;
  const std::string bar = "the bar of table row " + std::to_string(j);
  for (int y = top - 1; y <= bottom + 1; ++y) {
    for (int x = 528; x < kScreenWidthPx; ++x) {
      const bool inside = y >= top && y <= bottom && x >= 530;
      if (inside && x <= yellow_to && fb.at(x, y) != 14) {
        return bar + " has colour " + std::to_string(fb.at(x, y)) + " at (" + std::to_string(x) +
               ", " + std::to_string(y) + ")";
      }
      if ((!inside || x >= clear_from) && fb.at(x, y) == 14) {
        return bar + " reaches (" + std::to_string(x) + ", " + std::to_string(y) + ")";
      }
    }
  }
  return {};
}

// The fixed texts of the table: title, headings, rule and legend.
std::string tableFrameProblem(const Framebuffer& fb) {
  for (const testing::PlacedText& t : testing::tableFixedTexts()) {
    if (std::string p = textMismatch(fb, t.row, t.column, t.text, t.colour); !p.empty()) return p;
  }
  return {};
}

// The table with exactly these rows, the hint when the page is full, and the restart menu under
// it when a selection is given (0: no menu).
std::string tableProblem(const Framebuffer& fb, const std::vector<Record>& records,
                         int restart_selection) {
  if (std::string p = tableFrameProblem(fb); !p.empty()) return p;
  for (int j = 1; j <= 13; ++j) {
    const int row = 4 + j;
    if (j > static_cast<int>(records.size())) {
      if (!trimmedRow(fb, row).empty()) return rowName(row) + " is not empty";
      if (std::string p = barProblem(fb, j, 529); !p.empty()) return p;
      continue;
    }
    const Record& r = records[j - 1];
    const std::string description = r.description + std::string(21 - r.description.size(), ' ');
    if (std::string p = textMismatch(fb, row, 1, description, 10); !p.empty()) return p;
    for (int k = 0; k < 4; ++k) {
      const int column = 22 + 8 * k;
      if (std::string p = textMismatch(fb, row, column, r.phases[k], 12); !p.empty()) return p;
    }
    const std::string total = minutesText(r.total_hundredths) + secondsText(r.total_hundredths);
    if (std::string p = textMismatch(fb, row, 54, total, 14); !p.empty()) return p;
    if (readText(fb, row, 63, 4) != "    ") return rowName(row) + " has something after the total";
    const double end = 530.0 + 80.0 * static_cast<double>(records[0].total_hundredths) /
                                   static_cast<double>(r.total_hundredths);
    if (std::string p = barProblem(fb, j, end); !p.empty()) return p;
  }
  if (records.size() == 13) {
    if (std::string p = textMismatch(fb, 18, 5, testing::kScrollHint, 10); !p.empty()) return p;
  } else if (!trimmedRow(fb, 18).empty()) {
    return "row 18 is not empty";
  }
  if (restart_selection == 0) {
    if (!trimmedRow(fb, 21).empty()) return "row 21 is not empty";
    // Left of the legend.
    for (const int row : {23, 24}) {
      if (readText(fb, row, 1, 49) != std::string(49, ' ')) return rowName(row) + " is not empty";
    }
    return {};
  }
  for (const testing::PlacedText& t : testing::restartMenuTexts(restart_selection)) {
    if (std::string p = textMismatch(fb, t.row, t.column, t.text, t.colour); !p.empty()) return p;
  }
  return {};
}

class TypicalUseE2eTest : public E2eTest {
 protected:
  // From the results screen: answers yes, types the description, confirms it, and takes the
  // key that the saved message waits for.
  void save(const std::string& step, const std::string& utf8, const std::string& shown) {
    app().x().typeText("k");
    app().waitForScreen(
        step + "-entry",
        [](const Framebuffer& fb) {
          return textMismatch(fb, 12, 5, testing::kDescriptionPrompt, 10);
        },
        kScreenTimeout);
    app().x().typeText(utf8);
    app().waitForScreen(
        step + "-typed",
        [&](const Framebuffer& fb) -> std::string {
          if (std::string p = textMismatch(fb, 14, 10, shown, 14); !p.empty()) return p;
          return textMismatch(fb, 14, 10 + static_cast<int>(shown.size()), "_", 12);
        },
        kScreenTimeout);
    app().x().pressKey("Return");
    app().waitForScreen(
        step + "-saved",
        [](const Framebuffer& fb) { return textMismatch(fb, 16, 15, kSavedMessage, 10); },
        kScreenTimeout);
  }

  void expectExitStatusZero() {
    const auto status = app().waitForExit(kScreenTimeout);
    ASSERT_TRUE(status.has_value()) << "the program did not end";
    EXPECT_EQ(*status, 0);
  }
};

TEST_F(TypicalUseE2eTest, RunSaveTableRestartRunSaveAgainAndQuit) {
  app().waitForScreen("welcome", welcomeProblem);
  app().x().pressKey("Return");
  const Framebuffer first_results =
      app().waitForScreen("results", resultsScreenProblem, kRunTimeout).screen;
  const Record first = resultsRecord(first_results, "Ty\x94kone");
  save("first", "Ty\xc3\xb6kone", first.description);

  app().x().typeText(" ");
  app().waitForScreen(
      "table-and-restart-menu", [&](const Framebuffer& fb) { return tableProblem(fb, {first}, 1); },
      kScreenTimeout);

  // The restart menu starts a run at once: between it and the results nothing but phase
  // screens, and the first of them caught.
  app().x().pressKey("Return");
  bool welcome_seen = false;
  bool phase_1_seen = false;
  const ScreenCapture caught = app().captureInSlices(
      [&](const ScreenCapture& shot) {
        if (!shot.error.empty()) return false;
        const std::string heading = trimmedRow(shot.screen, 1);
        welcome_seen = welcome_seen || welcomeProblem(shot.screen).empty();
        phase_1_seen = heading == testing::kPhaseHeadings[0];
        return welcome_seen || phase_1_seen || heading == kResultsTitle;
      },
      kRunTimeout);
  app().saveCapture("second-run", caught);
  EXPECT_FALSE(welcome_seen) << "the welcome screen came again";
  EXPECT_TRUE(phase_1_seen) << "the second run did not show the phase-1 screen";
  EXPECT_EQ(textMismatch(caught.screen, 2, 1, testing::kPhaseCaptions[0], 10), "");

  const Framebuffer second_results =
      app().waitForScreen("second-results", resultsScreenProblem, kRunTimeout).screen;
  const Record second = resultsRecord(second_results, "Kotikone \x84");
  save("second", "Kotikone \xc3\xa4", second.description);

  // The faster first; of two equal totals the one saved first.
  const std::vector<Record> sorted = second.total_hundredths < first.total_hundredths
                                         ? std::vector<Record>{second, first}
                                         : std::vector<Record>{first, second};
  app().x().typeText(" ");
  app().waitForScreen(
      "table-of-two", [&](const Framebuffer& fb) { return tableProblem(fb, sorted, 1); },
      kScreenTimeout);
  const testing::ReadBack saved = testing::readBack(app().workingDirectory());
  EXPECT_EQ(saved.descriptions,
            (std::vector<std::string>{sorted[0].description, sorted[1].description}));
  EXPECT_TRUE(saved.endMarkerFound) << saved.failure;
  EXPECT_FALSE(std::filesystem::exists(app().workingDirectory() + "/valiaik.tmp"));

  app().x().pressKey("Down");
  app().waitForScreen(
      "quit-highlighted", [&](const Framebuffer& fb) { return tableProblem(fb, sorted, 2); },
      kScreenTimeout);
  app().x().pressKey("Return");
  expectExitStatusZero();
}

// Records "Kone 1" to "Kone 20" with phase times 1, 2, 3, 4 and the totals 1 to 20.
std::vector<Record> numberedRows(int first, int last) {
  std::vector<Record> records;
  for (int n = first; n <= last; ++n) {
    records.push_back({"Kone " + std::to_string(n), {" 1 ", " 2 ", " 3 ", " 4 "}, n * 100L});
  }
  return records;
}

class ScrollingE2eTest : public TypicalUseE2eTest {
 protected:
  bool startInSetUp() const override { return false; }
};

TEST_F(ScrollingE2eTest, ArrowsMoveThePageOneRecordAtATimeWithinTheFile) {
  ASSERT_NO_FATAL_FAILURE(start(
      {}, {{"vekaro42.dat", testing::numberedRecords(1, 20) + std::string{testing::kEndMarker}}}));
  app().waitForScreen("welcome", welcomeProblem);
  app().x().pressKey("Down");
  app().waitForScreen("main-menu-item-2", [](const Framebuffer& fb) {
    return textMismatch(fb, testing::kMainMenuFirstRow + 1, testing::kMainMenuColumn,
                        testing::kMainMenuItems[1], 14);
  });
  app().x().pressKey("Return");
  auto page = [](int first, int restart_selection = 0) {
    return [first, restart_selection](const Framebuffer& fb) {
      return tableProblem(fb, numberedRows(first, first + 12), restart_selection);
    };
  };
  app().waitForScreen("table", page(1), kScreenTimeout);

  // Seven presses reach records 8 to 20, the last page; the eighth draws it again.
  for (int first = 2; first <= 8; ++first) {
    app().x().pressKey("Down");
    app().waitForScreen("down-to-" + std::to_string(first), page(first), kScreenTimeout);
  }
  app().x().pressKey("Down");
  app().waitForScreen("down-at-the-end", page(8), kScreenTimeout);
  // Had the eighth press gone beyond the end, this one would leave records 8 to 20 in place.
  app().x().pressKey("Up");
  app().waitForScreen("up-to-7", page(7), kScreenTimeout);

  // Any other key leaves the table standing, with the restart menu under it.
  app().x().typeText("x");
  app().waitForScreen("restart-menu", page(7, 1), kScreenTimeout);
  app().x().pressKey("Down");
  app().waitForScreen("restart-menu-quit", page(7, 2), kScreenTimeout);
  app().x().pressKey("Return");
  expectExitStatusZero();
}

TEST_F(TypicalUseE2eTest, EscDuringARunOpensTheTableAndTheRestartMenuRunsAgain) {
  app().waitForScreen("welcome", welcomeProblem);
  app().x().pressKey("Return");
  app().x().pressKey("Escape");
  // Had the run reached its results, its save question would ignore the Esc and stay.
  app().waitForScreen(
      "table-after-esc", [](const Framebuffer& fb) { return tableProblem(fb, {}, 1); },
      kRunTimeout);
  EXPECT_FALSE(std::filesystem::exists(app().workingDirectory() + "/vekaro42.dat"));

  app().x().pressKey("Return");
  app().waitForScreen("results-of-the-new-run", resultsScreenProblem, kRunTimeout);
}

}  // namespace
}  // namespace nopeustesti::e2e
