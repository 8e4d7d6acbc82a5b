// The measuring mode's progress line: its text after each kind of run, for the copies and for the
// whole job of several invocations, how it shortens in a narrow terminal, and that it is drawn
// only on a terminal.
#include "measure/progress_line.h"

#include <gtest/gtest.h>

#include <string>

#include "support/captured_output.h"

namespace nopeustesti::testing {
namespace {

TEST(ProgressLineTest, ReadsAsTheRunsStand) {
  const struct {
    RunProgress progress;
    int copies_to_come;
    std::string text;
  } cases[] = {
      {{1, 2, 0, 10, 0}, 0, "Warm-up run 1/2"},
      {{1, 1, 1, 4, 68.42}, 0, "Run 1/4 [####------------] median 68.4 ms, about 1 s left"},
      // The time left is the runs to come at the median so far, rounded up.
      {{0, 0, 5, 20, 500}, 0, "Run 5/20 [####------------] median 500.0 ms, about 8 s left"},
      {{0, 0, 1, 100, 2000},
       0,
       "Run 1/100 [----------------] median 2000.0 ms, about 3 min 18 s left"},
      {{0, 0, 1, 5000, 2000},
       0,
       "Run 1/5000 [----------------] median 2000.0 ms, about 2 h 46 min left"},
      // The last run leaves nothing to wait for.
      {{1, 1, 4, 4, 68.4}, 0, "Run 4/4 [################] median 68.4 ms"},
      // An open count that the runs outgrew shows them done.
      {{1, 1, 12, 10, 68.4}, 0, "Run 12/12 [################] median 68.4 ms"},
      // With --jobs the time told is the single copy's alone, and the line says what follows.
      {{1, 1, 0, 10, 0}, 4, "Warm-up run 1/1; then 4 copies at once"},
      {{1, 1, 3, 10, 68.4},
       4,
       "Run 3/10 [####------------] median 68.4 ms, about 1 s left; then 4 copies at once"},
      {{1, 1, 10, 10, 68.4}, 1, "Run 10/10 [################] median 68.4 ms; then 1 copy at once"},
  };
  for (const auto& c : cases) EXPECT_EQ(runsText(c.progress, c.copies_to_come).whole(), c.text);
}

// The copies' time left comes from their own rounds, warm-up included, not from the single
// copy's median: four copies that take 2 s a round have 16 s to go after 3 rounds of 11.
TEST(ProgressLineTest, TheCopiesTellTheirCountAndTheirOwnPace) {
  const struct {
    CopiesProgress progress;
    std::string text;
  } cases[] = {
      {{4, 1, 1, 0, 10, 2.0}, "4 copies at once  Warm-up run 1/1, about 20 s left"},
      {{4, 1, 1, 2, 10, 6.0}, "4 copies at once  Run 2/10 [###-------------] about 16 s left"},
      {{4, 0, 0, 5, 10, 1.25}, "4 copies at once  Run 5/10 [########--------] about 2 s left"},
      {{32, 2, 2, 10, 10, 60.0}, "32 copies at once  Run 10/10 [################]"},
      {{1, 0, 0, 1, 2, 0.5}, "1 copy at once  Run 1/2 [########--------] about 1 s left"},
  };
  for (const auto& c : cases) EXPECT_EQ(copiesText(c.progress).whole(), c.text);
}

// One line for the whole job: the pauses to come are in the time left, and each invocation to
// come is taken to last as long as those finished did on average.
TEST(ProgressLineTest, TheInvocationsTellTheTimeLeftForTheWholeJob) {
  const struct {
    InvocationsProgress progress;
    std::string text;
  } cases[] = {
      // count, finished, finished_s, pause_s, running_s, in_pause, pause_left_s.
      // Before one has finished, the pauses to come are all that is known: an hour of them.
      {{7, 0, 0, 600, 4.7, false, 0},
       "Invocation 1/7 [----------------] running for 4 s, at least 1 h 0 min left"},
      {{3, 0, 0, 0, 4.7, false, 0}, "Invocation 1/3 [----------------] running for 4 s"},
      // Two of 6 took 10 s each: 7 s of the third, then three of 10 s after 600 s pauses.
      {{6, 2, 20, 600, 3, false, 0}, "Invocation 3/6 [#####-----------] about 30 min 37 s left"},
      // In the pause before the third: the pause, the third, then three pauses and three more.
      {{6, 2, 20, 600, 0, true, 599.5},
       "Invocation 3/6 starts in 10 min 0 s [#####-----------], about 40 min 40 s left"},
      {{2, 1, 10, 0.1, 0, true, 0.05},
       "Invocation 2/2 starts in 1 s [########--------], about 11 s left"},
      // The last one, running longer than the others took: how long it has run.
      {{2, 1, 10, 0, 12.2, false, 0}, "Invocation 2/2 [########--------] running for 12 s"},
  };
  for (const auto& c : cases) EXPECT_EQ(invocationsText(c.progress).whole(), c.text);
}

// Narrower than the line, the bar goes first, then the long forms, the details and what follows,
// and only then is the end cut, never a character in two; the last column stays free, so that
// no terminal wraps the line onto a row of its own.
TEST(ProgressLineTest, FitsTheTerminalsWidth) {
  const ProgressText runs = runsText({1, 1, 3, 10, 68.4}, 4);
  const ProgressText copies = copiesText({4, 1, 1, 2, 10, 6.0});
  const ProgressText invocation = invocationsText({7, 0, 0, 600, 4.7, false, 0});
  const ProgressText finnish = ProgressText().add("L\xc3\xa4mmittelyajo 1/1");
  const struct {
    const ProgressText& line;
    int columns;
    std::string fitted;
  } cases[] = {
      {runs, 0, runs.whole()},  // the width unknown
      {runs, 200, runs.whole()},
      {runs, 82,
       "Run 3/10 [####------------] median 68.4 ms, about 1 s left; then 4 copies at once"},
      {runs, 81, "Run 3/10 median 68.4 ms, about 1 s left; then 4 copies at once"},
      {runs, 63, "Run 3/10 median 68.4 ms, about 1 s left; then 4 copies at once"},
      {runs, 62, "Run 3/10, about 1 s left; then 4 copies at once"},
      {runs, 48, "Run 3/10, about 1 s left; then 4 copies at once"},
      {runs, 47, "Run 3/10, about 1 s left"},
      {runs, 20, "Run 3/10, about 1 s"},
      {runs, 1, ""},
      {copies, 62, "4 copies at once  Run 2/10 [###-------------] about 16 s left"},
      {copies, 61, "4 copies at once  Run 2/10 about 16 s left"},
      {copies, 42, "4 copies  Run 2/10 about 16 s left"},
      {copies, 30, "4 copies  Run 2/10 about 16 s"},
      {invocation, 75,
       "Invocation 1/7 [----------------] running for 4 s, at least 1 h 0 min left"},
      {invocation, 74, "Invocation 1/7 running for 4 s, at least 1 h 0 min left"},
      {invocation, 55, "Invocation 1/7, at least 1 h 0 min left"},
      {finnish, 4, "L\xc3\xa4m"},
      {finnish, 3, "L\xc3\xa4"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.line.fitted(c.columns), c.fitted) << c.line.whole() << " in " << c.columns;
  }
}

TEST(ProgressLineTest, IsDrawnOnATerminalAndWipedAtTheEnd) {
  const CapturedOutput shown = captureOutput([](std::FILE*, std::FILE* err) {
    ProgressLine line(err, ProgressShown::OnTerminal);
    line.show(runsText({1, 1, 0, 2, 0}, 0));
    line.show(runsText({1, 1, 1, 2, 70}, 0));
    // The same line again is not drawn again: the invocations' line is told ten times a second.
    line.show(runsText({1, 1, 1, 2, 70}, 0));
    line.show(runsText({1, 1, 2, 2, 70}, 0));
    return 0;
  });
  EXPECT_EQ(shown.err,
            "\r\033[KWarm-up run 1/1"
            "\r\033[KRun 1/2 [########--------] median 70.0 ms, about 1 s left"
            "\r\033[KRun 2/2 [################] median 70.0 ms"
            "\r\033[K");
}

TEST(ProgressLineTest, IsNotDrawnElsewhere) {
  const CapturedOutput hidden = captureOutput([](std::FILE*, std::FILE* err) {
    ProgressLine line(err, ProgressShown::Never);
    line.show(ProgressText().add("Run 1/2"));
    return 0;
  });
  EXPECT_EQ(hidden.err, "");
  // A stream in memory is no terminal.
  const CapturedOutput in_memory = captureOutput([](std::FILE*, std::FILE* err) {
    ProgressLine line(err);
    line.show(ProgressText().add("Run 1/2"));
    return 0;
  });
  EXPECT_EQ(in_memory.err, "");
}

}  // namespace
}  // namespace nopeustesti::testing
