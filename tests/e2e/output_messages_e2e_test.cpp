// What an export, a chart or a save says when its file system cannot take it, by the real
// binary: each error as what it is (a full disk, a read-only file system), and a long name that
// the folder takes is written, not refused for its temporary name. The full and read-only file
// systems are a small tmpfs mounted in a mount namespace of the program's own, which root alone
// can make.
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/child_process.h"
#include "e2e/terminal_run.h"
#include "support/export_file.h"
#include "support/temp_dir.h"

namespace nopeustesti::e2e {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUnshare = "/usr/bin/unshare";
constexpr const char* kStrace = "/usr/bin/strace";

enum class Disk {
  Plain,     // the test's own folder
  Full,      // a tmpfs filled to its last block
  ReadOnly,  // a tmpfs with an empty results file, mounted again read-only
  // The test's own folder, with the first sync failing with sync_error (strace's injection): a
  // disk that tells it is full only when the file is put on it, as delayed allocation and
  // network file systems do.
  FullAtTheSync,
};

struct MessageCase {
  const char* name;
  Disk disk;
  std::vector<std::string> arguments;  // after the mode's own; "%c" is the compared folder
  int status;
  std::string err;
  std::string written = "";  // a file that holds the output afterwards, on a plain disk
  std::string sync_error = "";
};

void PrintTo(const MessageCase& c, std::ostream* os) {
  *os << c.name;
}

const std::string kLongName = std::string(245, 'n') + ".json";     // 250 bytes
const std::string kLongestName = std::string(250, 'n') + ".json";  // 255 bytes
const std::string kLongestChart = std::string(251, 'n') + ".svg";  // 255 bytes
const std::string kLongFinnishName = [] {                          // 251 bytes
  std::string name;
  for (int i = 0; i < 123; ++i) name += "\xc3\xa4";  // ä
  return name + ".json";
}();

const std::vector<std::string> kMeasure = {"--measure", "--runs=1", "--warmup=0"};

const MessageCase kCases[] = {
    {"anExportOntoAFullDisk",
     Disk::Full,
     {"--export-json=t.json"},
     1,
     "nopeustesti: cannot write t.json: No space left on device\n"},
    {"aCsvExportOntoAFullDisk",
     Disk::Full,
     {"--export-csv=t.csv"},
     1,
     "nopeustesti: cannot write t.csv: No space left on device\n"},
    {"aChartOntoAFullDisk",
     Disk::Full,
     {"--compare", "%c", "--plot=t.svg"},
     1,
     "nopeustesti: cannot write the chart t.svg: No space left on device\n"},
    {"aSaveOntoAFullDisk",
     Disk::Full,
     {"--save=Kone"},
     1,
     "nopeustesti: the result was not saved into vekaro42.dat: disk full\n"},
    {"anExportWhoseSyncFindsTheDiskFull",
     Disk::FullAtTheSync,
     {"--export-json=t.json"},
     1,
     "nopeustesti: cannot write t.json: No space left on device\n",
     "",
     "ENOSPC"},
    {"aChartWhoseSyncFindsTheQuotaUsedUp",
     Disk::FullAtTheSync,
     {"--compare", "%c", "--plot=t.png"},
     1,
     "nopeustesti: cannot write the chart t.png: Disk quota exceeded\n",
     "",
     "EDQUOT"},
    {"aSaveWhoseSyncFindsTheQuotaUsedUp",
     Disk::FullAtTheSync,
     {"--save=Kone"},
     1,
     "nopeustesti: the result was not saved into vekaro42.dat: disk quota exceeded\n",
     "",
     "EDQUOT"},
    {"anExportOntoAReadOnlyDisk",
     Disk::ReadOnly,
     {"--export-json=t.json"},
     1,
     "nopeustesti: cannot write t.json: Read-only file system\n"},
    {"aSaveOntoAReadOnlyDisk",
     Disk::ReadOnly,
     {"--save=Kone"},
     1,
     "nopeustesti: the result was not saved into vekaro42.dat: read-only file system\n"},
    {"anExportOf250Bytes", Disk::Plain, {"--export-json=" + kLongName}, 0, "", kLongName},
    {"anExportOf255Bytes", Disk::Plain, {"--export-json=" + kLongestName}, 0, "", kLongestName},
    {"anExportOf251BytesOfTwoByteLetters",
     Disk::Plain,
     {"--export-json=" + kLongFinnishName},
     0,
     "",
     kLongFinnishName},
    {"aChartOf255Bytes",
     Disk::Plain,
     {"--compare", "%c", "--plot=" + kLongestChart},
     0,
     "",
     kLongestChart},
};

class OutputMessageE2eTest : public ::testing::TestWithParam<MessageCase> {};

TEST_P(OutputMessageE2eTest, TellsWhatStoppedTheWrite) {
  const MessageCase& c = GetParam();
  const bool mounted = c.disk == Disk::Full || c.disk == Disk::ReadOnly;
  if (mounted && (::geteuid() != 0 || ::access(kUnshare, X_OK) != 0)) {
    GTEST_SKIP() << "only root can mount a file system of the test's own";
  }
  if (c.disk == Disk::FullAtTheSync && ::access(kStrace, X_OK) != 0) GTEST_SKIP() << "no strace";
  testing::TempDir run;
  const std::string folder = run.file("tulokset");
  fs::create_directory(folder);
  fs::create_directory(run.file("vertailu"));
  run.write("vertailu/a.json", exportJson(testing::machineExport(
                                   "kone-a", std::nullopt, testing::spreadTimes(100, 1, 10))));
  run.write("vertailu/b.json", exportJson(testing::machineExport("kone-b", std::nullopt,
                                                                 testing::spreadTimes(50, 1, 10))));

  std::vector<std::string> arguments;
  if (c.arguments.front() != "--compare") arguments = kMeasure;
  for (const std::string& each : c.arguments) {
    arguments.push_back(each == "%c" ? run.file("vertailu") : each);
  }
  ChildOptions options = withoutDisplay(run, "program");
  options.working_directory = folder;
  std::vector<std::string> launcher;
  if (c.disk == Disk::FullAtTheSync) {
    launcher = {kStrace,       "-f",        "-qq",
                "-o",          "/dev/null", "-e",
                "trace=fsync", "-e",        "inject=fsync:error=" + c.sync_error + ":when=1"};
  } else if (mounted) {
    // The program is started in the mounted file system, which the folder's old descriptor
    // would not reach.
    std::string script = "mount -t tmpfs -o size=64k tmpfs '" + folder + "' && cd '" + folder + "'";
    if (c.disk == Disk::Full) {
      script += " && { head -c 1M /dev/zero > fill 2>/dev/null; true; }";
    } else {
      script += " && : > vekaro42.dat && mount -o remount,ro '" + folder + "'";
    }
    script += " && exec \"$@\"";
    launcher = {kUnshare, "-m", "--propagation", "private", "/bin/sh", "-c", script, "sh"};
  }
  const Ran ran = runWith(run, arguments, options, "program", launcher);

  ASSERT_TRUE(ran.status.has_value()) << "the program did not end";
  EXPECT_EQ(*ran.status, c.status) << ran.err;
  EXPECT_EQ(ran.err, c.err);
  if (!c.written.empty()) {
    EXPECT_NE(readWholeFile(folder + "/" + c.written)
                  .find(c.arguments.front() == "--compare" ? "<svg" : "\"schema_version\""),
              std::string::npos);
    // The output alone: its temporary file is gone.
    EXPECT_EQ(testing::namesIn(folder), std::vector<std::string>{c.written});
  }
  // A failed write leaves nothing behind: no temporary file, no file made for the save's lock.
  if (c.disk == Disk::FullAtTheSync) {
    EXPECT_EQ(testing::namesIn(folder), std::vector<std::string>{});
  }
}

INSTANTIATE_TEST_SUITE_P(Messages, OutputMessageE2eTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<MessageCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace nopeustesti::e2e
