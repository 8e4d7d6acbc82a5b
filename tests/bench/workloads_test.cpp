// Counts, under callgrind, the calls that the four workloads make, so that an optimiser that
// folds a constant, merges the repeated blocks or drops a loop with no visible effect fails.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <string>

#include "support/temp_dir.h"

namespace nopeustesti::testing {
namespace {

// Calls per called function, summed over all callers, from an uncompressed callgrind file.
std::map<std::string, long long> callsPerFunction(const std::string& path) {
  std::ifstream in(path);
  std::map<std::string, long long> calls;
  std::string line;
  std::string callee;
  while (std::getline(in, line)) {
    if (line.rfind("cfn=", 0) == 0) {
      callee = line.substr(4);
    } else if (line.rfind("calls=", 0) == 0) {
      calls[callee] += std::stoll(line.substr(6));
    }
  }
  return calls;
}

// The workloads alone, and the program's measuring mode, whose one run must be the interactive
// run to the call.
struct CountedProgram {
  const char* name;
  std::string command;
};

void PrintTo(const CountedProgram& program, std::ostream* out) {
  *out << program.name;
}

class WorkloadCounts : public ::testing::TestWithParam<CountedProgram> {};

TEST_P(WorkloadCounts, EveryListedOperationRunsInEveryIteration) {
#ifdef NOPEUSTESTI_SANITIZED
  GTEST_SKIP() << "valgrind cannot run a sanitized build; the plain build counts the calls";
#endif
  if (std::system("valgrind --version > /dev/null 2>&1") != 0) GTEST_FAIL() << "valgrind missing";
  TempDir dir;
  const std::string out = dir.file("callgrind.out");
  const std::string command =
      "valgrind --tool=callgrind --compress-strings=no --compress-pos=no "
      "--callgrind-out-file=" +
      out + " " + GetParam().command + " > " + dir.file("valgrind.log") + " 2>&1";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << dir.read("valgrind.log");
  const std::map<std::string, long long> calls = callsPerFunction(out);

  const std::map<std::string, long long> expected{
      // Phase 1: 200,000 blocks, each with a sine, a cosine and three tangents.
      {"sinl", 200000},
      {"cosl", 200000},
      {"tanl", 600000},
      // Phase 2: 5,000 steps of a pixel, a line, a rectangle and a circle; one more rectangle
      // per phase screen; a bar for each of the 250 progress calls of the run.
      {"nopeustesti::setPixel(nopeustesti::Framebuffer&, int, int, unsigned char)", 5000},
      {"nopeustesti::drawLine(nopeustesti::Framebuffer&, int, int, int, int, unsigned char)", 5000},
      {"nopeustesti::drawBox(nopeustesti::Framebuffer&, int, int, int, int, unsigned char)", 5004},
      {"nopeustesti::drawCircle(nopeustesti::Framebuffer&, int, int, int, unsigned char)", 5000},
      {"nopeustesti::fillBox(nopeustesti::Framebuffer&, int, int, int, int, unsigned char)", 250},
      // Phase 3: 100 x 500 x 5 calls of the subroutine.
      {"nopeustesti::countToTen()", 250000},
      // Phase 4: 10,000 words and percentages, besides the 12 header lines and the figures of
      // the 225 calls of phases 1 to 3.
      {"nopeustesti::Console::printText(std::basic_string_view<char, std::char_traits<char> >, "
       "nopeustesti::LineEnd)",
       10012},
      {"nopeustesti::Console::printFigure(float)", 10225},
      {"nopeustesti::showPercent(nopeustesti::Console&, float)", 10225},
      {"nopeustesti::updateProgress(nopeustesti::Console&, float)", 225},
      {"nopeustesti::pollAbort(nopeustesti::Console&)", 250},
  };
  for (const auto& [function, count] : expected) {
    const auto found = calls.find(function);
    ASSERT_NE(found, calls.end()) << function << " was never called";
    EXPECT_EQ(found->second, count) << function;
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, WorkloadCounts,
                         ::testing::Values(CountedProgram{"phases", NOPEUSTESTI_PHASE_RUNNER},
                                           CountedProgram{"measuringMode",
                                                          std::string(NOPEUSTESTI_BINARY) +
                                                              " --measure --warmup=0 --runs=1"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nopeustesti::testing
