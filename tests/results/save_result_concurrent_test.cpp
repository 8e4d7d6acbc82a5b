// Many programs saving into one results file at the same moment, as on a shared folder, and
// into two results files whose real files share a folder: every save that reports success is
// in its file, and each file reads back whole and in order.
//
// The suite runs a size that takes a second or two. The long form, by hand:
//   NOPEUSTESTI_CONCURRENT_SAVES=8,125,20000 build/nopeustesti_tests --gtest_filter='*Concurrent*'
// (processes, saves by each, records in the file at the start).
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/keys.h"
#include "platform/headless/headless_platform.h"
#include "results/save_result.h"
#include "run_data/program_state.h"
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

// Where the saving programs reach their results files. Two files whose real files share one
// folder also share the temporary file's name there.
struct Layout {
  const char* name;
  bool two_files;  // a second results file in the same folder, reached through a desk's link
  int rounds;      // saves by each process; NOPEUSTESTI_CONCURRENT_SAVES overrides
};

class ConcurrentSaves : public ::testing::TestWithParam<Layout> {};

// The descriptions that must be in a results file, each as often as it must appear.
using Expected = std::map<std::string, int>;

void expectWholeAndComplete(const std::string& directory, const std::string& real_file,
                            const Expected& expected) {
  SCOPED_TRACE(real_file);
  const ReadBack back = readBack(directory);
  ASSERT_TRUE(back.endMarkerFound) << back.failure;
  Expected found;
  for (const std::string& description : back.descriptions) ++found[description];
  EXPECT_EQ(found, expected);
  for (std::size_t k = 1; k < back.totals.size(); ++k) {
    ASSERT_LE(back.totals[k - 1], back.totals[k]) << "out of order at record " << k + 1;
  }
  // Nothing behind the one end marker.
  std::ifstream in(real_file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes.substr(bytes.size() - 5), " \r\n\r\n");
}

TEST_P(ConcurrentSaves, EverySaveReportedIsInItsFileAndEachFileReadsWhole) {
  Size size = sizeFromEnvironment();
  if (std::getenv("NOPEUSTESTI_CONCURRENT_SAVES") == nullptr) size.rounds = GetParam().rounds;
  TempDir shared;  // the shared folder: vekaro42.dat, and other.dat for the second file
  TempDir desk;    // a desk whose vekaro42.dat is a link to the shared folder's other.dat
  TempDir reports;
  shared.write("vekaro42.dat", numberedRecords(1, size.records) + "\r\n");
  if (GetParam().two_files) {
    shared.write("other.dat", numberedRecords(1, size.records) + "\r\n");
    ASSERT_EQ(::symlink(shared.file("other.dat").c_str(), desk.file("vekaro42.dat").c_str()), 0);
  }
  // Process p saves into the second file when p is odd and there is one.
  const auto folderOf = [&](int process) {
    return GetParam().two_files && process % 2 == 1 ? desk.path() : shared.path();
  };

  int start[2];
  ASSERT_EQ(::pipe(start), 0);
  std::vector<pid_t> children;
  std::fflush(nullptr);
  for (int process = 0; process < size.processes; ++process) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(start[1]);
      saveRounds(start[0], folderOf(process), process, size, reports.file(std::to_string(process)));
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

  std::map<std::string, Expected> expected;  // folder -> its file's descriptions
  for (const std::string& folder : {shared.path(), desk.path()}) {
    for (int n = 1; n <= size.records; ++n) expected[folder]["Kone " + std::to_string(n)] = 1;
  }
  int failed = 0;
  for (int process = 0; process < size.processes; ++process) {
    std::istringstream report(reports.read(std::to_string(process)));
    std::string outcome;
    std::string description;
    int lines = 0;
    while (report >> outcome >> description) {
      ++lines;
      if (outcome == "saved") {
        ++expected[folderOf(process)][description];
      } else {
        ++failed;
      }
    }
    EXPECT_EQ(lines, size.rounds) << "process " << process << " did not finish its saves";
  }
  // A waiting save gives up only after seconds; none of these waits that long.
  EXPECT_EQ(failed, 0);

  expectWholeAndComplete(shared.path(), shared.file("vekaro42.dat"), expected[shared.path()]);
  if (GetParam().two_files) {
    expectWholeAndComplete(desk.path(), shared.file("other.dat"), expected[desk.path()]);
    EXPECT_TRUE(std::filesystem::is_symlink(desk.file("vekaro42.dat")));
  }
  EXPECT_FALSE(shared.exists("valiaik.tmp"));
  EXPECT_FALSE(desk.exists("valiaik.tmp"));
}

INSTANTIATE_TEST_SUITE_P(Layouts, ConcurrentSaves,
                         ::testing::Values(Layout{"oneFile", false, 16},
                                           Layout{"twoFilesInOneFolder", true, 40}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nopeustesti::testing
