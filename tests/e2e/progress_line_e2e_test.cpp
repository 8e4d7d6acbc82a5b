// The measuring mode's progress line on a real terminal of a chosen width: the copies' line and
// the single line of a job of several invocations, each redraw within the terminal's width, so
// that none stacks a new row under the one before.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e/child_process.h"
#include "e2e/pseudo_terminal.h"
#include "e2e/terminal_run.h"
#include "support/temp_dir.h"
#include "text/messages.h"

namespace nopeustesti::e2e {
namespace {

// What each redraw showed: the texts after each wipe of the line, as the terminal received them.
std::vector<std::string> linesDrawn(const std::string& received) {
  const std::string wipe = "\r\033[K";
  std::vector<std::string> lines;
  std::size_t at = received.find(wipe);
  while (at != std::string::npos) {
    const std::size_t from = at + wipe.size();
    at = received.find(wipe, from);
    lines.push_back(received.substr(from, at == std::string::npos ? at : at - from));
  }
  return lines;
}

// The program measuring with its standard error on a terminal of that width, and what it drew.
std::vector<std::string> drawnMeasuring(const std::vector<std::string>& arguments, int columns,
                                        std::string* received) {
  testing::TempDir run;
  PseudoTerminal terminal(columns, 24);
  ChildOptions options = withoutDisplay(run, "program");
  options.stderr_path = terminal.path();
  std::vector<std::string> argv{NOPEUSTESTI_BINARY, "--measure"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  ChildProcess program{argv, options};
  EXPECT_EQ(program.waitForExit(kTerminalTimeout), 0) << readWholeFile(run.file("program.out"));
  *received = terminal.allReceived();
  return linesDrawn(*received);
}

bool anyStartsWith(const std::vector<std::string>& lines, const std::string& start) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return line.rfind(start, 0) == 0; });
}

// In a terminal narrower than the lines, each redraw is cut to the width less one column: with
// nothing ever wrapped, the wipe before the next one clears the whole of it. The copies' line
// says how many copies run, and the single copy's that they follow.
TEST(ProgressLineE2eTest, EachRedrawFitsTheTerminalAndTheCopiesAreNamed) {
  for (const int columns : {30, 200}) {
    std::string received;
    const std::vector<std::string> lines =
        drawnMeasuring({"--runs=8", "--warmup=1", "--jobs=2"}, columns, &received);
    ASSERT_FALSE(lines.empty()) << received;
    for (const std::string& line : lines) {
      EXPECT_LT(charactersIn(line), static_cast<std::size_t>(columns)) << line;
      EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
    }
    EXPECT_TRUE(anyStartsWith(lines, "2 copies at once  Run 8/8")) << received;
    if (columns == 200) {
      EXPECT_TRUE(anyStartsWith(lines, "Warm-up run 1/1; then 2 copies at once")) << received;
      EXPECT_TRUE(anyStartsWith(lines, "Run 1/8 [##--------------] median ")) << received;
      EXPECT_TRUE(anyStartsWith(lines, "2 copies at once  Run 1/8 [##--------------] about "))
          << received;
    } else {
      // The bar goes first, then what can go without.
      EXPECT_EQ(received.find("[##"), std::string::npos) << received;
      EXPECT_TRUE(anyStartsWith(lines, "Run 1/8, about ")) << received;
      EXPECT_TRUE(anyStartsWith(lines, "2 copies  Run 1/8 about ")) << received;
    }
    // The line is wiped at the end.
    EXPECT_EQ(lines.back(), "") << received;
  }
}

// One line, drawn by the measurement that starts the invocations: they draw none of their own.
TEST(ProgressLineE2eTest, InvocationsShowOneLineForTheWholeJob) {
  std::string received;
  const std::vector<std::string> lines =
      drawnMeasuring({"--invocations=2", "--runs=2", "--warmup=1", "--pause=0.5"}, 200, &received);
  EXPECT_TRUE(anyStartsWith(lines, "Invocation 1/2 [----------------] running for ")) << received;
  EXPECT_TRUE(anyStartsWith(lines, "Invocation 2/2 starts in 1 s [########--------], about "))
      << received;
  EXPECT_TRUE(anyStartsWith(lines, "Invocation 2/2 [########--------] ")) << received;
  EXPECT_FALSE(anyStartsWith(lines, "Run ")) << received;
  EXPECT_FALSE(anyStartsWith(lines, "Warm-up")) << received;
  EXPECT_EQ(lines.back(), "") << received;
}

}  // namespace
}  // namespace nopeustesti::e2e
