// An export's or a chart's name changed while the program runs, by the real binary under
// strace, whose delay holds the program at an exact moment while the test changes the name:
// before the write (after the measurement's report, or the comparison's reading of its folder:
// the name looked at before the run is not the one the write finds), and after the sync of the
// written temporary file (the write has looked the name up, and is about to rename). The
// results file and its temporary file stay as they were whatever the change leads to; at
// worst the changed name itself is replaced.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/child_process.h"
#include "e2e/terminal_run.h"
#include "support/export_file.h"
#include "support/results_file.h"
#include "support/temp_dir.h"

namespace nopeustesti::e2e {
namespace {

namespace fs = std::filesystem;

const std::string kResults = testing::recordBytes("Nopea", {"1", "2", "3", "4", "10"}) +
                             testing::recordBytes("Hidas", {"1", "2", "3", "4", "20"}) + "\r\n";
constexpr const char* kStrace = "/usr/bin/strace";
// Long enough for the test to see the moment and change a name, many times over.
constexpr const char* kDelayMicroseconds = "1500000";
constexpr auto kMomentDeadline = std::chrono::seconds(60);

enum class Moment {
  BeforeTheWrite,  // before the write looks the name up
  AtTheSync,       // the temporary file written, before the rename
};

struct Output {
  const char* option;
  const char* extension;
  const char* mark;  // what the written file starts with, or holds early on
};

const Output kOutputs[] = {
    {"--export-json", ".json", "\"schema_version\""},
    {"--export-csv", ".csv", "run,phase1_ms,"},
    {"--export-markdown", ".md", "# nopeustesti "},
    {"--plot", ".svg", "<svg"},
};

struct Swap {
  const char* name;
  // The target as given, before its extension: "t" or "sub/..." in the results folder.
  std::string target;
  bool own_extension;  // false: the target is the file name as it stands (the results file's)
  // Made before the run (given the target's file name), and changed at the moment; both in the
  // results folder.
  void (*before)(const fs::path& folder, const std::string& file);
  void (*change)(const fs::path& folder, const std::string& target);
  std::string refused_why;  // what the write says after the report
  // Where the export is found after a change at the sync: the changed name itself, or the old
  // folder that held it.
  std::string written_at_sync;
};

void nothing(const fs::path&, const std::string&) {}
void subFolder(const fs::path& folder, const std::string&) {
  fs::create_directory(folder / "sub");
}
// The file's name in the results folder leads to the results file: harmless while the name
// given is in another folder.
void subFolderAndALinkToTheResultsFile(const fs::path& folder, const std::string& file) {
  fs::create_directory(folder / "sub");
  fs::create_symlink("vekaro42.dat", folder / file);
}
void linkToResults(const fs::path& folder, const std::string& target) {
  fs::create_symlink("vekaro42.dat", folder / target);
}
void linkToTemporary(const fs::path& folder, const std::string& target) {
  fs::create_symlink("valiaik.tmp", folder / target);
}
void linkToFolder(const fs::path& folder, const std::string& target) {
  fs::create_symlink(folder, folder / target);
}
void folderToLink(const fs::path& folder, const std::string&) {
  fs::rename(folder / "sub", folder / "sub.old");
  fs::create_symlink(folder, folder / "sub");
}

const Swap kSwaps[] = {
    {"aLinkToTheResultsFile", "t", true, nothing, linkToResults, "it is the results file", "t"},
    {"aLinkToTheTemporaryFile", "t", true, nothing, linkToTemporary,
     "it is the results file's temporary file", "t"},
    {"aLinkToAFolder", "t", true, nothing, linkToFolder, "it is a folder", "t"},
    {"aFolderReplacedByALinkToTheResultsFolder", "sub/vekaro42.dat", false, subFolder, folderToLink,
     "it is the results file", "sub.old/vekaro42.dat"},
    {"aFolderReplacedByALinkBesideTheTemporaryFile", "sub/valiaik.tmp", false, subFolder,
     folderToLink, "it is the results file's temporary file", "sub.old/valiaik.tmp"},
    {"aFolderReplacedByALinkToWhereTheNameLeadsToTheResultsFile", "sub/t", true,
     subFolderAndALinkToTheResultsFile, folderToLink, "it is the results file", "sub.old/t"},
};

void PrintTo(const Swap& swap, std::ostream* os) {
  *os << swap.name;
}
void PrintTo(const Output& output, std::ostream* os) {
  *os << output.option;
}

// strace writes a call's line before it holds the program in the call's delay: the moment has
// come when its trace holds the line.
bool momentCame(const std::string& trace) {
  std::error_code error;
  return fs::file_size(trace, error) > 0 && !error;
}

using SwapCase = std::tuple<Swap, Output, Moment>;

class TargetSwapE2eTest : public ::testing::TestWithParam<SwapCase> {};

TEST_P(TargetSwapE2eTest, NeverReplacesTheResultsFile) {
  const auto& [swap, output, moment] = GetParam();
  if (::access(kStrace, X_OK) != 0) GTEST_SKIP() << "no strace here";
  testing::TempDir run;
  const fs::path folder = run.file("tulokset");
  fs::create_directory(folder);
  std::ofstream(folder / "vekaro42.dat", std::ios::binary) << kResults;
  const std::string target = swap.target + (swap.own_extension ? output.extension : "");
  swap.before(folder, fs::path(target).filename().string());
  const bool chart = std::string(output.option) == "--plot";

  std::vector<std::string> arguments;
  if (chart) {
    // A folder of them, whose reading is the moment before the write.
    fs::create_directory(run.file("vertailu"));
    run.write("vertailu/a.json", exportJson(testing::machineExport(
                                     "kone-a", std::nullopt, testing::spreadTimes(100, 1, 10))));
    run.write("vertailu/b.json", exportJson(testing::machineExport(
                                     "kone-b", std::nullopt, testing::spreadTimes(50, 1, 10))));
    arguments = {"--compare", run.file("vertailu")};
  } else {
    arguments = {"--measure", "--runs=1", "--warmup=0"};
  }
  arguments.push_back(std::string(output.option) + "=" + target);
  // An export after it, which goes where it should whatever became of the first.
  if (!chart) arguments.push_back("--export-csv=muu.csv");
  ChildOptions options = withoutDisplay(run, "program");
  options.working_directory = folder.string();  // the results folder is where it runs
  // The first of those calls: the report's write on standard output, the reading of the
  // compared folder (each only on that file, so that the start-up's own calls, as a sanitizer's,
  // do not count), the sync of the temporary file.
  const std::string call = moment == Moment::AtTheSync ? "fsync" : chart ? "getdents64" : "write";
  const std::string trace = run.file("trace");
  std::vector<std::string> strace = {kStrace, "-f", "-qq", "-o", trace, "-e", "trace=" + call};
  if (moment == Moment::BeforeTheWrite) {
    strace.insert(strace.end(), {"-P", chart ? run.file("vertailu") : options.stdout_path});
  }
  strace.insert(strace.end(),
                {"-e", "inject=" + call + ":delay_exit=" + kDelayMicroseconds + ":when=1"});

  std::atomic<bool> changed = false;
  std::atomic<bool> ended = false;
  std::thread changer([&] {
    const auto deadline = std::chrono::steady_clock::now() + kMomentDeadline;
    while (!ended && std::chrono::steady_clock::now() < deadline) {
      if (momentCame(trace)) {
        swap.change(folder, target);
        changed = true;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  const Ran ran = runWith(run, arguments, options, "program", strace);
  ended = true;
  changer.join();

  ASSERT_TRUE(changed) << "the moment never came: " << ran.err;
  ASSERT_TRUE(ran.status.has_value()) << "the program did not end";
  EXPECT_EQ(readWholeFile((folder / "vekaro42.dat").string()), kResults);
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder / "vekaro42.dat")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "valiaik.tmp")));
  if (moment == Moment::BeforeTheWrite) {
    const std::string shown = chart ? "the chart " + target : target;
    EXPECT_EQ(*ran.status, 1);
    EXPECT_EQ(ran.err, "nopeustesti: cannot write " + shown + ": " + swap.refused_why + "\n");
    // The changed name stays what the change made it.
    EXPECT_TRUE(fs::is_symlink(folder / target.substr(0, target.find('/'))));
  } else {
    EXPECT_EQ(*ran.status, 0) << ran.err;
    EXPECT_EQ(ran.err, "");
    const std::string written_at =
        swap.written_at_sync + (swap.own_extension ? output.extension : "");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder / written_at))) << written_at;
    EXPECT_NE(readWholeFile((folder / written_at).string()).find(output.mark), std::string::npos);
  }
  if (!chart) {
    EXPECT_NE(readWholeFile((folder / "muu.csv").string()).find("run,phase1_ms,"),
              std::string::npos);
  }
  // No temporary file is left, in the results folder or where the write went.
  for (const fs::path& each : {folder, folder / "sub.old"}) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(each, error)) {
      EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
    }
  }
}

std::string caseName(const ::testing::TestParamInfo<SwapCase>& info) {
  const Swap& swap = std::get<0>(info.param);
  const std::string option = std::get<1>(info.param).option;
  std::string name = swap.name;
  name += option == "--plot" ? "Chart" : option.substr(std::string("--export-").size());
  name += std::get<2>(info.param) == Moment::BeforeTheWrite ? "BeforeTheWrite" : "AtTheSync";
  return name;
}

// Every swap for every output at both moments, but a chart under a name of the swap's own, which
// cannot be one: a chart's name must end in its format.
std::vector<SwapCase> swapCases() {
  std::vector<SwapCase> cases;
  for (const Swap& swap : kSwaps) {
    for (const Output& output : kOutputs) {
      if (std::string(output.option) == "--plot" && !swap.own_extension) continue;
      for (const Moment moment : {Moment::BeforeTheWrite, Moment::AtTheSync}) {
        cases.emplace_back(swap, output, moment);
      }
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Swaps, TargetSwapE2eTest, ::testing::ValuesIn(swapCases()), caseName);

}  // namespace
}  // namespace nopeustesti::e2e
