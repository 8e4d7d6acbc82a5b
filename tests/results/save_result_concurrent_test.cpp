// Many programs saving into one results file at the same moment, as on a shared folder: every
// save that reports success is in the file, and the file reads back whole and in order.
//
// The suite runs a size that takes a second or two. The long form, by hand:
//   NOPEUSTESTI_CONCURRENT_SAVES=8,125,20000 build/nopeustesti_tests --gtest_filter='Concurrent*'
// (processes, saves by each, records in the file at the start).
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/keys.h"
#include "platform/headless/headless_platform.h"
#include "program_state.h"
#include "results/save_result.h"
#include "support/expected_screens.h"
#include "support/results_file.h"
#include "support/screen_reader.h"
#include "support/temp_dir.h"

namespace nopeustesti::testing {
namespace {

struct Size {
  int processes = 8;
  int rounds = 16;
  int records = 2000;
};

Size sizeFromEnvironment() {
  Size size;
  if (const char* text = std::getenv("NOPEUSTESTI_CONCURRENT_SAVES")) {
    char comma = 0;
    std::istringstream in(text);
    in >> size.processes >> comma >> size.rounds >> comma >> size.records;
  }
  return size;
}

std::string descriptionOf(int process, int round) {
  // Appended piece by piece: GCC 12 warns (-Wrestrict) of the chain of + in an optimised build.
  std::string description = "P";
  description += std::to_string(process);
  description += 'R';
  description += std::to_string(round);
  return description;
}

// Spread over the whole file, so that saves insert at the start, the middle and the end.
float totalOf(int process, int round, int records) {
  return static_cast<float>((process * 7919 + round * 104729) % (records + 1)) + 0.5f;
}

// One saving program: waits for the start, saves its rounds one after another and writes the
// description of every save whose screen said it was saved to its report, one a line.
[[noreturn]] void saveRounds(int start_fd, const std::string& directory, int process,
                             const Size& size, const std::string& report_path) {
  char go;
  static_cast<void>(::read(start_fd, &go, 1));
  std::ofstream report(report_path);
  try {
    HeadlessPlatform platform;
    ProgramState state(platform, directory);
    state.console.enterGraphicsMode();
    for (int round = 0; round < size.rounds; ++round) {
      state.console.clearScreen();
      state.description = descriptionOf(process, round);
      state.times = {1, 2, 3, 4, totalOf(process, round, size.records)};
      platform.queueKeys({kUntilIdle, "x"});
      saveResult(state);
      const std::string message = trimmedRow(state.console.framebuffer(), 16);
      report << (message.find(kSavedMessage) != std::string::npos ? "saved " : "failed ")
             << state.description << "\n";
    }
  } catch (...) {
    report << "broke\n";
  }
  report.close();
  ::_exit(report ? 0 : 1);
}

TEST(ConcurrentSaves, EverySaveReportedIsInTheFileAndTheFileReadsWhole) {
  const Size size = sizeFromEnvironment();
  TempDir dir;
  TempDir reports;
  dir.write("vekaro42.dat", numberedRecords(1, size.records) + "\r\n");

  int start[2];
  ASSERT_EQ(::pipe(start), 0);
  std::vector<pid_t> children;
  std::fflush(nullptr);
  for (int process = 0; process < size.processes; ++process) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(start[1]);
      saveRounds(start[0], dir.path(), process, size, reports.file(std::to_string(process)));
    }
    children.push_back(child);
  }
  ::close(start[0]);
  ::close(start[1]);  // every child's read returns at once: they start together
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  std::map<std::string, int> expected;  // description -> times it must appear
  for (int n = 1; n <= size.records; ++n) expected["Kone " + std::to_string(n)] = 1;
  int failed = 0;
  for (int process = 0; process < size.processes; ++process) {
    std::istringstream report(reports.read(std::to_string(process)));
    std::string outcome;
    std::string description;
    int lines = 0;
    while (report >> outcome >> description) {
      ++lines;
      if (outcome == "saved") {
        ++expected[description];
      } else {
        ++failed;
      }
    }
    EXPECT_EQ(lines, size.rounds) << "process " << process << " did not finish its saves";
  }
  // A waiting save gives up only after seconds; none of these waits that long.
  EXPECT_EQ(failed, 0);

  const ReadBack back = readBack(dir.path());
  ASSERT_TRUE(back.endMarkerFound) << back.failure;
  std::map<std::string, int> found;
  for (const std::string& description : back.descriptions) ++found[description];
  EXPECT_EQ(found, expected);
  for (std::size_t k = 1; k < back.totals.size(); ++k) {
    ASSERT_LE(back.totals[k - 1], back.totals[k]) << "out of order at record " << k + 1;
  }
  // Nothing behind the one end marker.
  const std::string bytes = dir.read("vekaro42.dat");
  EXPECT_EQ(bytes.substr(bytes.size() - 5), " \r\n\r\n");
  EXPECT_FALSE(dir.exists("valiaik.tmp"));
}

}  // namespace
}  // namespace nopeustesti::testing
