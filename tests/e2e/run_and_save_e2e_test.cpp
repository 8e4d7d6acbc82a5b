#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "e2e/program_in_xvfb.h"
#include "support/expected_screens.h"
#include "support/screen_reader.h"

namespace nopeustesti::e2e {
namespace {

using testing::readText;
using testing::textColour;
using testing::trimmedRow;

// A run takes a fraction of a second alone, but many seconds under AddressSanitizer on a
// machine busy with other tests.
constexpr auto kRunTimeout = 90s;
constexpr auto kScreenTimeout = 20s;

using testing::kTimeLabels;
const std::string kResultsTitle(testing::kResultsTitle);
const std::string kQuestion(testing::kSaveQuestion);

std::string rowName(int row) {
  return "row " + std::to_string(row);
}

// A figure of the results screen: the default number form as shown (the sign position, the
// digits and the blank behind them), and its value in hundredths.
struct Figure {
  std::string text;
  long hundredths = 0;
};

bool allDigits(const std::string& text) {
  return text.find_first_not_of("0123456789") == std::string::npos;
}

// The value in hundredths of a number in the default form of a time cut to hundredths: at most
// two decimals, no zero before the point and none at the end of the decimals.
std::optional<long> hundredthsOf(const std::string& number) {
  if (number == "0") return 0;
  const std::size_t point = number.find('.');
  const std::string whole = number.substr(0, point);
  const std::string decimals = point == std::string::npos ? "" : number.substr(point + 1);
  if (!allDigits(whole) || !allDigits(decimals) || whole.starts_with('0')) return std::nullopt;
  if (point == std::string::npos
          ? whole.empty()
          : decimals.empty() || decimals.size() > 2 || decimals.ends_with('0')) {
    return std::nullopt;
  }
  const long cents = decimals.empty() ? 0 : std::stol(decimals) * (decimals.size() == 1 ? 10 : 1);
  return (whole.empty() ? 0 : std::stol(whole)) * 100 + cents;
}

// Reads the figure behind the label on rows 5 to 9: the sign position, the number, a blank and
// "sek".
std::optional<Figure> readFigure(const Framebuffer& fb, int row, std::string& problem) {
  const std::string shown = trimmedRow(fb, row);
  const std::string behind = shown.size() > 32 ? shown.substr(32) : std::string{};
  const std::optional<long> hundredths =
      behind.size() > 5 && behind.starts_with(' ') && behind.ends_with(" sek")
          ? hundredthsOf(behind.substr(1, behind.size() - 5))
          : std::nullopt;
  if (!hundredths) {
    problem = rowName(row) + " has \"" + behind + "\" behind its label";
    return std::nullopt;
  }
  return Figure{behind.substr(0, behind.size() - 3), *hundredths};
}

// The results screen read back: everything in light green, the five labels with their figures
// and the question, nothing else.
std::string resultsScreenProblem(const Framebuffer& fb) {
  if (std::string p = textMismatch(fb, 1, 1, kResultsTitle, 10); !p.empty()) return p;
  if (std::string p = textMismatch(fb, 4, 1, testing::kTimesHeading, 10); !p.empty()) {
    return p;
  }
  for (int k = 0; k < 5; ++k) {
    const int row = 5 + k;
    const std::string label(kTimeLabels[k]);
    if (std::string p = textMismatch(fb, row, 1, label, 10); !p.empty()) return p;
    std::string problem;
    if (!readFigure(fb, row, problem)) return problem;
    if (textColour(fb, row, 33, 48) != 10) return rowName(row) + " has a figure not in colour 10";
  }
  if (trimmedRow(fb, 10).substr(0, 4).find_first_not_of(' ') != std::string::npos) {
    return "row 10 has something before column 5";
  }
  if (std::string p = textMismatch(fb, 10, 5, kQuestion, 10); !p.empty()) return p;
  for (const int row : {2, 3}) {
    if (!trimmedRow(fb, row).empty()) return rowName(row) + " is not empty";
  }
  for (int row = 11; row <= kTextRows; ++row) {
    if (!trimmedRow(fb, row).empty()) return rowName(row) + " is not empty";
  }
  if (trimmedRow(fb, 10).size() != 4 + kQuestion.size()) return "row 10 goes on behind (K/E)";
  return {};
}

std::vector<Figure> readFigures(const Framebuffer& fb) {
  std::vector<Figure> figures;
  for (int row = 5; row <= 9; ++row) {
    std::string problem;
    const auto figure = readFigure(fb, row, problem);
    if (!figure) {
      ADD_FAILURE() << problem;
      return {};
    }
    figures.push_back(*figure);
  }
  return figures;
}

std::string welcomeProblem(const Framebuffer& fb) {
  return textMismatch(fb, 3, 15, testing::kWelcomeGreeting, 10);
}

// The phase number a capture shows in its heading, 0 for another screen.
int phaseShown(const Framebuffer& fb) {
  const std::string heading = trimmedRow(fb, 1);
  if (heading.size() == 10 && heading.starts_with("Vaihe ") && heading.ends_with("/4:") &&
      heading[6] >= '1' && heading[6] <= '4') {
    return heading[6] - '0';
  }
  return 0;
}

// The header lines of a phase screen and its progress frame, with the bar as far as the figure
// says.
std::string phaseScreenProblem(const Framebuffer& fb, int phase) {
  const std::string heading = "Vaihe " + std::to_string(phase) + "/4:";
  if (std::string p = textMismatch(fb, 1, 1, heading, 10); !p.empty()) return p;
  if (std::string p = textMismatch(fb, 2, 1, testing::kPhaseCaptions[phase - 1], 10); !p.empty())
    return p;
  if (trimmedRow(fb, 1) != heading || trimmedRow(fb, 2) != testing::kPhaseCaptions[phase - 1]) {
    return "rows 1 and 2 go on behind their texts";
  }
  // Columns 1 to 14 of row 3 hold the top of the progress frame, not text.
  const std::string figure = readText(fb, 3, 15, 3);
  // Blank before the first progress call, else a whole percentage right-aligned in three places.
  const std::size_t digits_from = figure.find_first_not_of(' ');
  const std::string digits = digits_from == std::string::npos ? "" : figure.substr(digits_from);
  const bool figure_ok =
      digits.empty() || (allDigits(digits) && digits.size() <= 3 &&
                         (digits == "0" || !digits.starts_with('0')) && std::stoi(digits) <= 100);
  if (!figure_ok || textMismatch(fb, 3, 18, "%", 10) != "" ||
      (!digits.empty() && textColour(fb, 3, 15, 3) != 10) || trimmedRow(fb, 3).size() != 18) {
    return "row 3 reads \"" + readText(fb, 3, 15, 66) + "\" from column 15";
  }
  for (int x = 4; x <= 106; ++x) {
    if (fb.at(x, 34) != 10 || fb.at(x, 46) != 10) return "the progress frame is not whole";
  }
  for (int y = 34; y <= 46; ++y) {
    if (fb.at(4, y) != 10 || fb.at(106, y) != 10) return "the progress frame is not whole";
  }
  // The bar reaches x = p + 5 of the unrounded percentage p, so within a pixel of the figure.
  const int percent = digits.empty() ? -1 : std::stoi(digits);
  for (int x = 5; x <= 105; ++x) {
    for (int y = 35; y <= 45; ++y) {
      const int c = fb.at(x, y);
      if (c != 0 && c != 4) return "colour " + std::to_string(c) + " inside the progress frame";
      if (x <= percent + 4 && c != 4) return "the bar ends before the figure's x";
      if (x >= percent + 7 && c == 4) return "the bar goes beyond the figure's x";
    }
  }
  if (percent >= 0 && (percent < 25 * (phase - 1) || percent > 25 * phase)) {
    return "the figure " + figure + " is outside the range of phase " + std::to_string(phase);
  }
  return {};
}

class RunAndSaveE2eTest : public E2eTest {
 protected:
  // Starts a run from the welcome screen's menu and returns the results screen.
  Framebuffer runToResults() {
    app().waitForScreen("welcome", welcomeProblem);
    app().x().pressKey("Return");
    return app().waitForScreen("results", resultsScreenProblem, kRunTimeout).screen;
  }
};

TEST_F(RunAndSaveE2eTest, RunShowsItsPhaseScreensAndThenThePhaseTimesAndTheTotal) {
  app().waitForScreen("welcome", welcomeProblem);
  app().x().pressKey("Return");

  // The phase screens stand only a moment; the program is let through in slices so that they
  // can be caught. The slices stop well into phase 2, whose drawing is then on the screen.
  std::array<bool, 5> phase_seen{};
  const ScreenCapture last = app().captureInSlices(
      [&](const ScreenCapture& shot) {
        if (!shot.error.empty()) return false;
        const int phase = phaseShown(shot.screen);
        if (phase == 0) return trimmedRow(shot.screen, 1) == kResultsTitle;
        const std::string figure = readText(shot.screen, 3, 15, 3);
        const bool far_enough =
            phase > 2 ||
            (phase == 2 && figure.find_first_not_of(" 0123456789") == std::string::npos &&
             figure != "   " && std::stoi(figure) >= 40);
        if (!phase_seen[phase] || far_enough) {
          phase_seen[phase] = true;
          app().saveCapture("phase-" + std::to_string(phase) + "-at" + figure, shot);
          EXPECT_EQ(phaseScreenProblem(shot.screen, phase), "") << "phase " << phase;
        }
        return far_enough;
      },
      kRunTimeout);
  EXPECT_TRUE(last.error.empty()) << last.error;
  EXPECT_TRUE(phase_seen[1]) << "no capture of the run showed the phase-1 screen";

  const Framebuffer results =
      app().waitForScreen("results", resultsScreenProblem, kRunTimeout).screen;
  const std::vector<Figure> figures = readFigures(results);
  ASSERT_EQ(figures.size(), 5u);
  long sum = 0;
  for (int k = 0; k < 4; ++k) {
    EXPECT_GE(figures[k].hundredths, 0) << kTimeLabels[k];
    sum += figures[k].hundredths;
  }
  // The total is cut from the whole span, each phase from its own: the four cuts lose at most
  // three hundredths more than the one.
  EXPECT_GE(figures[4].hundredths, sum);
  EXPECT_LE(figures[4].hundredths, sum + 3);
  EXPECT_TRUE(app().program().running()) << "the program did not wait at the save question";
}

// The entry's line: the description in yellow from column 10, the red mark behind it and
// nothing after that.
std::string entryLineProblem(const Framebuffer& fb, const std::string& description) {
  const int end = 10 + static_cast<int>(description.size());
  if (!description.empty()) {
    if (std::string p = textMismatch(fb, 14, 10, description, 14); !p.empty()) return p;
  }
  if (std::string p = textMismatch(fb, 14, end, "_", 12); !p.empty()) return p;
  if (static_cast<int>(trimmedRow(fb, 14).size()) != end) return "row 14 goes on behind the mark";
  if (!trimmedRow(fb, 14).starts_with("         ")) return "row 14 has something before column 10";
  return {};
}

// The question with its K in yellow and the two lines that ask for the description.
std::string entryTextsProblem(const Framebuffer& fb) {
  if (std::string p = textMismatch(fb, 10, 5, kQuestion.substr(0, 31), 10); !p.empty()) return p;
  if (std::string p = textMismatch(fb, 10, 36, "K", 14); !p.empty()) return p;
  if (std::string p = textMismatch(fb, 10, 37, "/E)", 10); !p.empty()) return p;
  if (std::string p = textMismatch(fb, 12, 5, testing::kDescriptionPrompt, 10); !p.empty()) {
    return p;
  }
  return textMismatch(fb, 13, 5, "(esim. nimi, merkki, malli, omistaja)", 10);
}

TEST_F(RunAndSaveE2eTest, TypedDescriptionIsSavedWithTheTimesShown) {
  const Framebuffer results = runToResults();
  const std::vector<Figure> figures = readFigures(results);
  ASSERT_EQ(figures.size(), 5u);

  // Rows 1 to 10 stay as the results screen drew them through the entry and the save.
  auto resultsKept = [&](const Framebuffer& fb) -> std::string {
    for (int row = 1; row <= 9; ++row) {
      if (readText(fb, row, 1, kTextColumns) != readText(results, row, 1, kTextColumns)) {
        return rowName(row) + " changed";
      }
    }
    return {};
  };
  auto entryProblem = [&](const std::string& description) {
    return [&, description](const Framebuffer& fb) -> std::string {
      if (std::string p = resultsKept(fb); !p.empty()) return p;
      if (std::string p = entryTextsProblem(fb); !p.empty()) return p;
      return entryLineProblem(fb, description);
    };
  };

  // A lower-case k turns the upper-case K yellow.
  app().x().typeText("k");
  app().waitForScreen("entry-empty", entryProblem(""), kScreenTimeout);
  app().x().typeText("Testikone \xc3\xa4x");  // UTF-8, as a keyboard layout delivers it
  app().waitForScreen("entry-typed", entryProblem("Testikone \x84x"), kScreenTimeout);
  app().x().pressKey("BackSpace");
  app().waitForScreen("entry", entryProblem("Testikone \x84"), kScreenTimeout);

  app().x().pressKey("Return");
  app().waitForScreen(
      "saved",
      [&](const Framebuffer& fb) -> std::string {
        if (std::string p = resultsKept(fb); !p.empty()) return p;
        if (std::string p = entryTextsProblem(fb); !p.empty()) return p;
        // The mark is gone.
        if (std::string p = textMismatch(fb, 14, 10, "Testikone \x84", 14); !p.empty()) return p;
        if (trimmedRow(fb, 14).size() != 20) return "row 14 goes on behind the description";
        if (std::string p = textMismatch(fb, 16, 15, testing::kSavedMessage, 10); !p.empty()) {
          return p;
        }
        if (trimmedRow(fb, 16).size() != 35) return "row 16 goes on behind the message";
        for (int row = 17; row <= kTextRows; ++row) {
          if (!trimmedRow(fb, row).empty()) return rowName(row) + " is not empty";
        }
        return {};
      },
      kScreenTimeout);
  EXPECT_TRUE(app().program().running()) << "the program did not wait for a key";

  // Written before the message came: the description as typed, the times as the results
  // screen showed them, and the empty line that closes the records.
  std::string expected = "Testikone \x84\r\n";
  for (const Figure& figure : figures) expected += figure.text + "\r\n";
  expected += "\r\n";
  const std::string directory = app().workingDirectory();
  EXPECT_EQ(readWholeFile(directory + "/vekaro42.dat"), expected);
  EXPECT_FALSE(std::filesystem::exists(directory + "/valiaik.tmp"));
}

}  // namespace
}  // namespace nopeustesti::e2e
