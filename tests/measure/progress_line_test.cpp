// The measuring mode's progress line: its text after each kind of run, and that it is drawn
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
    std::string label;
    std::string text;
  } cases[] = {
      {{1, 2, 0, 10, 0}, "", "Warm-up run 1/2"},
      {{1, 1, 0, 10, 0}, "2/3", "Invocation 2/3  Warm-up run 1/1"},
      {{1, 1, 1, 4, 68.42}, "", "Run 1/4 [####------------] median 68.4 ms, about 1 s left"},
      // The time left is the runs to come at the median so far, rounded up.
      {{0, 0, 5, 20, 500}, "", "Run 5/20 [####------------] median 500.0 ms, about 8 s left"},
      {{0, 0, 1, 100, 2000},
       "10/10",
       "Invocation 10/10  Run 1/100 [----------------] median 2000.0 ms, about 3 min 18 s left"},
      {{0, 0, 1, 5000, 2000},
       "",
       "Run 1/5000 [----------------] median 2000.0 ms, about 2 h 46 min left"},
      // The last run leaves nothing to wait for.
      {{1, 1, 4, 4, 68.4}, "", "Run 4/4 [################] median 68.4 ms"},
      // An open count that the runs outgrew shows them done.
      {{1, 1, 12, 10, 68.4}, "", "Run 12/12 [################] median 68.4 ms"},
  };
  for (const auto& c : cases) EXPECT_EQ(progressText(c.progress, c.label), c.text);
}

TEST(ProgressLineTest, APauseTellsWhenTheNextInvocationStarts) {
  EXPECT_EQ(pauseText(2, 3, 1), "Invocation 2/3 starts in 1 s");
  EXPECT_EQ(pauseText(2, 3, 59), "Invocation 2/3 starts in 59 s");
  EXPECT_EQ(pauseText(3, 5, 600), "Invocation 3/5 starts in 10 min 0 s");
  EXPECT_EQ(pauseText(3, 5, 3661), "Invocation 3/5 starts in 1 h 1 min");
}

TEST(ProgressLineTest, IsDrawnOnATerminalAndWipedAtTheEnd) {
  const CapturedOutput shown = captureOutput([](std::FILE*, std::FILE* err) {
    ProgressLine line(err, ProgressShown::OnTerminal, "1/2");
    line.update({1, 1, 0, 2, 0});
    line.update({1, 1, 1, 2, 70});
    return 0;
  });
  EXPECT_EQ(shown.err,
            "\r\033[KInvocation 1/2  Warm-up run 1/1"
            "\r\033[KInvocation 1/2  Run 1/2 [########--------] median 70.0 ms, about 1 s left"
            "\r\033[K");
}

TEST(ProgressLineTest, IsNotDrawnElsewhere) {
  const CapturedOutput hidden = captureOutput([](std::FILE*, std::FILE* err) {
    ProgressLine line(err, ProgressShown::Never, "1/2");
    line.update({1, 1, 1, 2, 70});
    return 0;
  });
  EXPECT_EQ(hidden.err, "");
  // A stream in memory is no terminal.
  const CapturedOutput in_memory = captureOutput([](std::FILE*, std::FILE* err) {
    ProgressLine line(err);
    line.update({1, 1, 1, 2, 70});
    return 0;
  });
  EXPECT_EQ(in_memory.err, "");
}

}  // namespace
}  // namespace nopeustesti::testing
