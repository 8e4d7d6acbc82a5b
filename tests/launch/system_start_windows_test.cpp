// The program's start on Windows, seen from outside: the test program starts itself again,
// runs the SystemStartChild case (disabled, so that it runs only when asked for), and reads what
// it printed after its start.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "launch/system_start.h"
#include "measure/measure_invocations.h"
#include "report/termination_signals.h"

namespace nopeustesti::testing {
namespace {

TEST(SystemStartChild, DISABLED_TellsWhatItWasGiven) {
  char* argv[] = {nullptr};
  SystemStart start = startOnThisSystem(0, argv);
  std::string arguments;
  bool after = false;
  for (const std::string& argument : start.arguments) {
    if (after) arguments += "[" + argument + "]";
    after = after || argument == "--";
  }
  std::printf("<<%s|%s|line\nline\n>>", arguments.c_str(),
              start.from == StartedFrom::Desktop ? "desktop" : "terminal");
  finishOnThisSystem(start);
  std::fflush(stdout);
  std::_Exit(0);
}

// The arguments in UTF-8 whatever the code page, lines printed as on Linux (no CR added), and a
// start whose output is read by another program is no start from the desktop.
TEST(WindowsSystemStart, GivesTheArgumentsInUtf8AndPrintsBytesAsTheyAre) {
  const TerminationNoted termination;
  const InvocationEnded ended = runInvocation(
      thisProgramFile(),
      {"x", "--gtest_filter=SystemStartChild.DISABLED_TellsWhatItWasGiven",
       "--gtest_also_run_disabled_tests", "--", "M\xc3\xa4kinen \xe2\x82\xac", "\xce\xa9"},
      1, 1, termination, [] {});
  ASSERT_TRUE(ended.ok) << ended.how;
  const std::size_t start = ended.out.find("<<");
  ASSERT_NE(start, std::string::npos) << ended.out;
  EXPECT_EQ(ended.out.substr(start, ended.out.find(">>", start) + 2 - start),
            "<<[M\xc3\xa4kinen \xe2\x82\xac][\xce\xa9]|terminal|line\nline\n>>");
}

}  // namespace
}  // namespace nopeustesti::testing
