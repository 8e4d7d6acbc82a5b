#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/expected_screens.h"
#include "support/program_run.h"
#include "support/screen_reader.h"

namespace nopeustesti::testing {
namespace {

// What one key poll of a run found on the screen.
struct Checkpoint {
  int phase;           // from the header, 0 when not a phase screen
  std::string figure;  // row 3, columns 15 to 18
  int barEnd;          // the rightmost red pixel of the bar, 4 when the bar is empty
};

int barEnd(const Framebuffer& fb) {
  int end = 4;
  for (int x = 5; x <= 105; ++x) {
    if (fb.at(x, 40) == 4) end = x;
  }
  return end;
}

// The figure and bar end the progress display must show at the k-th poll of a phase,
// worked out from the percentage p: the figure rounds halves up, the bar end is p + 5 rounded
// to the even neighbour on halves.
Checkpoint expectedCheckpoint(int phase, int k) {
  double p = 0;
  switch (phase) {
    case 1:
      p = k;
      break;
    case 2:
      p = 25 + k / 4.0;
      break;
    case 3:
      p = 50 + k / 4.0;
      break;
    case 4:
      p = 75 + k;
      break;
  }
  const int figure = static_cast<int>(std::floor(p + 0.5));
  const int bar = static_cast<int>(std::nearbyint(p + 5));
  std::string text = std::to_string(figure) + "%";
  text.insert(0, 4 - text.size(), ' ');
  return {phase, text, bar};
}

TEST(BenchmarkRun, ProgressDisplayAtEveryPollOfEveryPhase) {
  ProgramRun run;
  std::vector<Checkpoint> checkpoints;
  run.platform().setShowObserver([&checkpoints](const Framebuffer& fb) {
    const std::string header = readText(fb, 1, 1, 10);
    if (header.starts_with("Vaihe ") && header.ends_with("/4:")) {
      checkpoints.push_back({header[6] - '0', readText(fb, 3, 15, 4), barEnd(fb)});
    }
  });
  ASSERT_FALSE(run.run({kEnter}));

  const int polls_per_phase[] = {25, 100, 100, 25};
  std::vector<Checkpoint> expected;
  for (int phase = 1; phase <= 4; ++phase) {
    for (int k = 1; k <= polls_per_phase[phase - 1]; ++k)
      expected.push_back(expectedCheckpoint(phase, k));
  }
  ASSERT_EQ(checkpoints.size(), expected.size());
  for (std::size_t n = 0; n < expected.size(); ++n) {
    SCOPED_TRACE("poll " + std::to_string(n + 1));
    EXPECT_EQ(checkpoints[n].phase, expected[n].phase);
    EXPECT_EQ(checkpoints[n].figure, expected[n].figure);
    EXPECT_EQ(checkpoints[n].barEnd, expected[n].barEnd);
  }
  // The bar ends of the last poll of each phase.
  EXPECT_EQ(checkpoints[24].barEnd, 30);
  EXPECT_EQ(checkpoints[124].barEnd, 55);
  EXPECT_EQ(checkpoints[224].barEnd, 80);
  EXPECT_EQ(checkpoints[249].barEnd, 105);
  EXPECT_EQ(checkpoints[249].figure, "100%");
}

TEST(BenchmarkRun, PhaseScreensStartWithTheirHeadersAndEmptyFrames) {
  ProgramRun run;
  std::vector<Framebuffer> first_polls;
  int last_phase = 0;
  run.platform().setShowObserver([&](const Framebuffer& fb) {
    const std::string header = readText(fb, 1, 1, 10);
    if (!header.starts_with("Vaihe ")) return;
    const int phase = header[6] - '0';
    if (phase != last_phase) first_polls.push_back(fb);
    last_phase = phase;
  });
  ASSERT_FALSE(run.run({kEnter}));
  ASSERT_EQ(first_polls.size(), 4u);
  for (int phase = 0; phase < 4; ++phase) {
    SCOPED_TRACE(phase + 1);
    const Framebuffer& fb = first_polls[phase];
    EXPECT_EQ(trimmedRow(fb, 1), kPhaseHeadings[phase]);
    EXPECT_EQ(trimmedRow(fb, 2), kPhaseCaptions[phase]);
    EXPECT_EQ(textColour(fb, 1, 1, 40), 10);
    // The progress frame's outline, in colour 10.
    for (int x = 4; x <= 106; ++x) {
      EXPECT_EQ(fb.at(x, 34), 10);
      EXPECT_EQ(fb.at(x, 46), 10);
    }
    for (int y = 34; y <= 46; ++y) {
      EXPECT_EQ(fb.at(4, y), 10);
      EXPECT_EQ(fb.at(106, y), 10);
    }
  }
}

TEST(BenchmarkRun, PhaseTwoShowsOnlyThePercentSignUntilItsFirstPoll) {
  ProgramRun run;
  // Stop the run at the first poll of phase 2 by an Esc queued behind the 25 polls of phase 1;
  // the frame shown at that poll still has the phase-2 screen.
  std::vector<Framebuffer> phase2_screens;
  run.platform().setShowObserver([&](const Framebuffer& fb) {
    if (readText(fb, 1, 1, 10) == "Vaihe 2/4:") phase2_screens.push_back(fb);
  });
  std::vector<std::string> keys{kEnter};
  for (int k = 0; k < 25; ++k) keys.push_back("x");
  keys.push_back(kEsc);
  ASSERT_FALSE(run.run(keys));
  ASSERT_EQ(phase2_screens.size(), 1u);
  EXPECT_EQ(readText(phase2_screens[0], 3, 15, 4), " 25%");
  EXPECT_EQ(barEnd(phase2_screens[0]), 30);  // 30.25 rounds to pixel 30
}

// The number of key polls the run made before an Esc abandoned it, and what followed.
struct AbortCase {
  const char* name;
  std::vector<std::string> keysAfterEnter;
  std::size_t pollsInRun;
};

class EscDuringRun : public ::testing::TestWithParam<AbortCase> {};

TEST_P(EscDuringRun, AbandonsTheRunForTheTable) {
  ProgramRun run;
  std::size_t polls = 0;
  run.platform().setShowObserver([&](const Framebuffer& fb) {
    if (readText(fb, 1, 1, 6) == "Vaihe ") ++polls;
  });
  std::vector<std::string> keys{kEnter};
  keys.insert(keys.end(), GetParam().keysAfterEnter.begin(), GetParam().keysAfterEnter.end());
  ASSERT_FALSE(run.run(keys));
  EXPECT_EQ(polls, GetParam().pollsInRun);
  // The table with the restart menu under it; no results screen, nothing saved.
  EXPECT_EQ(trimmedRow(run.screen(), 1), kTableTitle);
  EXPECT_EQ(trimmedRow(run.screen(), 21), "    " + std::string(kRestartMenuTitle));
  EXPECT_FALSE(run.dir().exists("vekaro42.dat"));
}

std::vector<std::string> otherKeysThenEsc(int others) {
  std::vector<std::string> keys(others, "a");
  keys.push_back(kEsc);
  return keys;
}

INSTANTIATE_TEST_SUITE_P(
    Polls, EscDuringRun,
    ::testing::Values(AbortCase{"firstPoll", {kEsc}, 1},
                      AbortCase{"behindAnotherKey", {"a", kEsc}, 2},
                      AbortCase{"lastPollOfPhase1", otherKeysThenEsc(24), 25},
                      AbortCase{"firstPollOfPhase3", otherKeysThenEsc(125), 126},
                      AbortCase{"lastPollOfPhase4", otherKeysThenEsc(249), 250}),
    [](const auto& info) { return std::string(info.param.name); });

// The random sequence, worked out here from its rule.
std::uint32_t stateAfterDraws(long draws) {
  std::uint64_t x = 327680;
  for (long n = 0; n < draws; ++n) x = (x * 16598013 + 12820163) % 16777216;
  return static_cast<std::uint32_t>(x);
}

TEST(BenchmarkRun, DrawsItsRandomNumbersAndASecondRunContinuesTheSequence) {
  constexpr long kDrawsPerRun = 400000 + 15000 + 30000;
  ProgramRun once;
  ASSERT_FALSE(once.run({kEnter}));
  EXPECT_EQ(once.state().console.randomSequence().state(), stateAfterDraws(kDrawsPerRun));

  ProgramRun twice;
  // Run, decline to save, leave the table, start again from the restart menu.
  ASSERT_FALSE(twice.run({kEnter, kUntilIdle, "e", kEnter}));
  EXPECT_EQ(twice.state().console.randomSequence().state(), stateAfterDraws(2 * kDrawsPerRun));
  EXPECT_EQ(trimmedRow(twice.screen(), 10), "    " + std::string(kSaveQuestion));
}

TimeOfDay at(int h, int m, int s, int hundredths) {
  return {h, m, s, hundredths};
}

struct TimesCase {
  const char* name;
  std::vector<TimeOfDay> readings;
  std::vector<std::string> shownTimes;  // rows 5 to 9 from column 33
};

class ResultsScreenTimes : public ::testing::TestWithParam<TimesCase> {};

TEST_P(ResultsScreenTimes, ShowsEachPhaseCutDownToHundredths) {
  ProgramRun run;
  run.platform().setReadings(GetParam().readings);
  ASSERT_FALSE(run.run({kEnter}));
  const Framebuffer& fb = run.screen();
  EXPECT_EQ(trimmedRow(fb, 1), kResultsTitle);
  EXPECT_EQ(trimmedRow(fb, 2), "");
  EXPECT_EQ(trimmedRow(fb, 3), "");
  EXPECT_EQ(trimmedRow(fb, 4), kTimesHeading);
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(trimmedRow(fb, 5 + k),
              std::string(kTimeLabels[k]) + GetParam().shownTimes[k] + "sek");
  }
  EXPECT_EQ(trimmedRow(fb, 10), "    " + std::string(kSaveQuestion));
  // The last phase leaves colour 10, in which the whole screen is written.
  for (int row : {1, 4, 5, 9, 10}) EXPECT_EQ(textColour(fb, row, 1, 80), 10) << row;
}

INSTANTIATE_TEST_SUITE_P(
    Readings, ResultsScreenTimes,
    ::testing::Values(
        // 43201.23 is held as 43201.23046875 and 43205.07 as 43205.0703125; the phase between
        // 43201.23046875 and 43203.5 lasts 2.26953125 s and is cut down to 2.26.
        TimesCase{"truncatedToHundredths",
                  {at(12, 0, 0, 0), at(12, 0, 1, 23), at(12, 0, 1, 23), at(12, 0, 3, 50),
                   at(12, 0, 5, 7)},
                  {" 1.23 ", " 0 ", " 2.26 ", " 1.57 ", " 5.07 "}},
        TimesCase{"allInOneTick", {at(8, 30, 0, 0)}, {" 0 ", " 0 ", " 0 ", " 0 ", " 0 "}},
        // Across midnight a later reading is smaller; the day's 86400 s are added back.
        // 86399.5 s is exact, 0.2 s is held as 0.200000003, so the second phase lasts
        // 0.799999997 s and is cut down to .79.
        TimesCase{
            "acrossMidnight",
            {at(23, 59, 59, 50), at(0, 0, 0, 20), at(0, 0, 1, 0), at(0, 0, 2, 0), at(0, 0, 3, 0)},
            {" .7 ", " .79 ", " 1 ", " 1 ", " 3.5 "}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nopeustesti::testing
