// What an export (--export-json, --export-csv, --export-markdown) or a chart (--plot) does to
// the name it is given, by the real binary: a FIFO or a device is written into and stays what
// it was, a link stays a link and its final target gets the file, and a folder, a socket, the
// results file and its temporary file are refused before anything runs, with nothing written
// and nothing removed.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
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

// What stands at a name, not following a link.
std::string kindAt(const fs::path& path) {
  switch (fs::symlink_status(path).type()) {
    case fs::file_type::regular:
      return "file";
    case fs::file_type::directory:
      return "folder";
    case fs::file_type::symlink:
      return "link";
    case fs::file_type::fifo:
      return "fifo";
    case fs::file_type::socket:
      return "socket";
    case fs::file_type::character:
      return "character";
    case fs::file_type::block:
      return "block";
    case fs::file_type::not_found:
      return "missing";
    default:
      return "other";
  }
}

// Every name under the folder with what stands there ("arkisto/m.json file"), links not
// followed, in order.
std::vector<std::string> listing(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    names.push_back(entry.path().lexically_relative(folder).string() + " " + kindAt(entry.path()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The content of every regular file under the folder, by name.
std::map<std::string, std::string> contents(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file() && !entry.is_symlink()) {
      files[entry.path().lexically_relative(folder).string()] =
          readWholeFile(entry.path().string());
    }
  }
  return files;
}

void symlinkAt(const std::string& folder, const std::string& name, const std::string& target) {
  fs::create_symlink(target, fs::path(folder) / name);
}

void results(const std::string& folder, const std::string& name = "vekaro42.dat") {
  std::ofstream(fs::path(folder) / name, std::ios::binary) << kResults;
}

void old(const std::string& folder, const std::string& name) {
  fs::create_directories((fs::path(folder) / name).parent_path());
  std::ofstream(fs::path(folder) / name) << "vanha\n";
}

void fifo(const std::string& folder, const std::string& name) {
  ASSERT_EQ(::mkfifo((fs::path(folder) / name).c_str(), 0644), 0) << std::strerror(errno);
}

void socketAt(const std::string& folder, const std::string& name) {
  const std::string path = (fs::path(folder) / name).string();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0)
      << std::strerror(errno);
  ::close(fd);
}

// A null device of the folder's own, where the system lets a test make one (root, on a file
// system that allows devices); false elsewhere.
bool nullDevice(const std::string& folder, const std::string& name) {
  const std::string path = (fs::path(folder) / name).string();
  if (::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) return false;
  const int fd = ::open(path.c_str(), O_WRONLY);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

enum class Mode { Measure, Compare };

struct TargetCase {
  const char* name;
  Mode mode;
  std::string option;  // --export-json, --export-csv, --export-markdown or --plot
  std::string target;  // as given, from the results folder
  // Makes what the folder holds before the run; false when the system cannot have it here.
  std::function<bool(const std::string& folder)> fixture;
  int status;
  std::string err;     // what standard error says; "" for nothing
  std::string holder;  // what holds the export afterwards: a file, the FIFO read, or "" for none
  std::vector<std::string> after;  // the folder's listing afterwards, as listing() gives it
  std::vector<std::string> more_arguments = {};
};

void PrintTo(const TargetCase& c, std::ostream* os) {
  *os << c.name;
}

// What each kind of export starts with, or holds early on.
std::string markOf(const std::string& option) {
  if (option == "--export-json") return "\"schema_version\": 1,";
  if (option == "--export-csv") return "run,phase1_ms,";
  if (option == "--export-markdown") return "# nopeustesti ";
  return "<svg";
}

// Reads what is written into a FIFO, on a thread of its own. Both ends are opened before the
// program starts, so that the reader is there from the first moment and stays with the FIFO
// even if the program replaced its name; the test's own writing end keeps the reader from an
// end of file until finish(), after the program has ended.
class FifoReader {
 public:
  explicit FifoReader(const std::string& path)
      : writing_end_(::open(path.c_str(), O_RDWR)),
        reading_end_(::open(path.c_str(), O_RDONLY)),
        thread_([this] {
          char buffer[4096];
          ssize_t got = 0;
          while ((got = ::read(reading_end_, buffer, sizeof buffer)) > 0) read_.append(buffer, got);
        }) {}
  ~FifoReader() {
    finish();
    if (reading_end_ >= 0) ::close(reading_end_);
  }
  FifoReader(const FifoReader&) = delete;
  FifoReader& operator=(const FifoReader&) = delete;

  const std::string& finish() {
    if (writing_end_ >= 0) ::close(writing_end_);
    writing_end_ = -1;
    if (thread_.joinable()) thread_.join();
    return read_;
  }

 private:
  int writing_end_;
  int reading_end_;
  std::string read_;
  std::thread thread_;
};

class ExportTargetE2eTest : public ::testing::TestWithParam<TargetCase> {};

TEST_P(ExportTargetE2eTest, WritesThroughWhatItMustNotReplace) {
  const TargetCase& c = GetParam();
  testing::TempDir run;
  const std::string folder = run.file("tulokset");
  fs::create_directory(folder);
  if (c.fixture && !c.fixture(folder)) GTEST_SKIP() << "this system cannot have " << c.name;
  const std::map<std::string, std::string> before = contents(folder);
  const bool reads_fifo = kindAt(fs::path(folder) / c.holder) == "fifo";
  std::optional<FifoReader> reader;
  if (reads_fifo) reader.emplace((fs::path(folder) / c.holder).string());

  std::vector<std::string> arguments;
  ChildOptions options = withoutDisplay(run, "program");
  if (c.mode == Mode::Measure) {
    arguments = {"--measure", "--runs=1", "--warmup=0", "-C", "tulokset"};
  } else {
    run.write("a.json", exportJson(testing::machineExport("kone-a", std::nullopt,
                                                          testing::spreadTimes(100, 1, 10))));
    run.write("b.json", exportJson(testing::machineExport("kone-b", std::nullopt,
                                                          testing::spreadTimes(50, 1, 10))));
    options.working_directory = folder;  // the comparison's results folder is where it runs
    arguments = {"--compare", run.file("a.json"), run.file("b.json")};
  }
  arguments.push_back(c.option + "=" + c.target);
  arguments.insert(arguments.end(), c.more_arguments.begin(), c.more_arguments.end());
  const Ran ran = runWith(run, arguments, options, "program");
  const std::string read = reader ? reader->finish() : "";

  ASSERT_TRUE(ran.status.has_value()) << "the program did not end";
  EXPECT_EQ(*ran.status, c.status) << ran.err;
  if (c.err.empty()) {
    EXPECT_EQ(ran.err, "");
  } else {
    EXPECT_EQ(ran.err,
              "nopeustesti: " + c.err + "\nTry 'nopeustesti --help' for more information.\n");
    EXPECT_EQ(ran.out, "");  // refused before anything was measured or compared
  }
  EXPECT_EQ(listing(folder), c.after);
  if (!c.holder.empty()) {
    const std::string written = reads_fifo ? read : readWholeFile(folder + "/" + c.holder);
    EXPECT_NE(written.find(markOf(c.option)), std::string::npos) << written;
  }
  // Every other file is as it was: the results file, a link's old target, all.
  for (const auto& [name, bytes] : before) {
    if (name == c.holder) continue;
    EXPECT_EQ(readWholeFile(folder + "/" + name), bytes) << name;
  }
  EXPECT_EQ(kindAt("/dev/null"), "character");
}

const auto plainResults = [](const std::string& folder) {
  results(folder);
  return true;
};

// Not as root: a fault would then make the system's own /dev/null a file. Root has the rows
// of a node made in the folder instead.
const auto systemNullDevice = [](const std::string& folder) {
  results(folder);
  return ::geteuid() != 0;
};

INSTANTIATE_TEST_SUITE_P(
    Targets, ExportTargetE2eTest,
    ::testing::Values(
        TargetCase{"aNewName",
                   Mode::Measure,
                   "--export-json",
                   "mittaus.json",
                   plainResults,
                   0,
                   "",
                   "mittaus.json",
                   {"mittaus.json file", "vekaro42.dat file"}},
        TargetCase{"aFifoWithAReader",
                   Mode::Measure,
                   "--export-csv",
                   "putki",
                   [](const std::string& folder) {
                     results(folder);
                     fifo(folder, "putki");
                     return true;
                   },
                   0,
                   "",
                   "putki",
                   {"putki fifo", "vekaro42.dat file"}},
        TargetCase{"aLinkToAFifo",
                   Mode::Measure,
                   "--export-markdown",
                   "putki.md",
                   [](const std::string& folder) {
                     results(folder);
                     fifo(folder, "putki");
                     symlinkAt(folder, "putki.md", "putki");
                     return true;
                   },
                   0,
                   "",
                   "putki",
                   {"putki fifo", "putki.md link", "vekaro42.dat file"}},
        TargetCase{"theSystemsNullDevice",
                   Mode::Measure,
                   "--export-json",
                   "/dev/null",
                   systemNullDevice,
                   0,
                   "",
                   "",
                   {"vekaro42.dat file"}},
        TargetCase{"aLinkToTheSystemsNullDevice",
                   Mode::Measure,
                   "--export-csv",
                   "nolla.csv",
                   [](const std::string& folder) {
                     symlinkAt(folder, "nolla.csv", "/dev/null");
                     return systemNullDevice(folder);
                   },
                   0,
                   "",
                   "",
                   {"nolla.csv link", "vekaro42.dat file"}},
        TargetCase{"aDeviceNode",
                   Mode::Measure,
                   "--export-json",
                   "laite",
                   [](const std::string& folder) {
                     results(folder);
                     return nullDevice(folder, "laite");
                   },
                   0,
                   "",
                   "",
                   {"laite character", "vekaro42.dat file"}},
        TargetCase{"aLinkToADeviceNode",
                   Mode::Measure,
                   "--export-markdown",
                   "laite.md",
                   [](const std::string& folder) {
                     results(folder);
                     symlinkAt(folder, "laite.md", "laite");
                     return nullDevice(folder, "laite");
                   },
                   0,
                   "",
                   "",
                   {"laite character", "laite.md link", "vekaro42.dat file"}},
        TargetCase{"aLinkToAFile",
                   Mode::Measure,
                   "--export-json",
                   "mittaus.json",
                   [](const std::string& folder) {
                     results(folder);
                     old(folder, "arkisto/mittaus.json");
                     symlinkAt(folder, "mittaus.json", "arkisto/mittaus.json");
                     return true;
                   },
                   0,
                   "",
                   "arkisto/mittaus.json",
                   {"arkisto folder", "arkisto/mittaus.json file", "mittaus.json link",
                    "vekaro42.dat file"}},
        // The second link is relative to its own folder, not to the first link's.
        TargetCase{"aChainOfLinks",
                   Mode::Measure,
                   "--export-markdown",
                   "a.md",
                   [](const std::string& folder) {
                     results(folder);
                     old(folder, "jaettu/c.md");
                     fs::create_directory(folder + "/arkisto");
                     symlinkAt(folder, "arkisto/b.md", "../jaettu/c.md");
                     symlinkAt(folder, "a.md", "arkisto/b.md");
                     return true;
                   },
                   0,
                   "",
                   "jaettu/c.md",
                   {"a.md link", "arkisto folder", "arkisto/b.md link", "jaettu folder",
                    "jaettu/c.md file", "vekaro42.dat file"}},
        // As a shell's redirection does: the file is made where the link leads.
        TargetCase{
            "aLinkThatLeadsNowhere",
            Mode::Measure,
            "--export-csv",
            "uusi.csv",
            [](const std::string& folder) {
              results(folder);
              fs::create_directory(folder + "/arkisto");
              symlinkAt(folder, "uusi.csv", "arkisto/uusi.csv");
              return true;
            },
            0,
            "",
            "arkisto/uusi.csv",
            {"arkisto folder", "arkisto/uusi.csv file", "uusi.csv link", "vekaro42.dat file"}},
        TargetCase{"aFolder",
                   Mode::Measure,
                   "--export-json",
                   "kansio",
                   [](const std::string& folder) {
                     results(folder);
                     fs::create_directory(folder + "/kansio");
                     return true;
                   },
                   2,
                   "--export-json: cannot write 'kansio': it is a folder",
                   "",
                   {"kansio folder", "vekaro42.dat file"}},
        TargetCase{"aSocket",
                   Mode::Measure,
                   "--export-csv",
                   "pistoke",
                   [](const std::string& folder) {
                     results(folder);
                     socketAt(folder, "pistoke");
                     return true;
                   },
                   2,
                   "--export-csv: cannot write 'pistoke': it is a socket",
                   "",
                   {"pistoke socket", "vekaro42.dat file"}},
        TargetCase{"theResultsFileByName",
                   Mode::Measure,
                   "--export-markdown",
                   "vekaro42.dat",
                   plainResults,
                   2,
                   "--export-markdown: cannot write 'vekaro42.dat': it is the results file",
                   "",
                   {"vekaro42.dat file"},
                   {"--save=Kone"}},
        TargetCase{"theResultsFileNotMadeYet",
                   Mode::Measure,
                   "--export-json",
                   "vekaro42.dat",
                   nullptr,
                   2,
                   "--export-json: cannot write 'vekaro42.dat': it is the results file",
                   "",
                   {}},
        TargetCase{"theResultsFileThroughALink",
                   Mode::Measure,
                   "--export-json",
                   "tulos.json",
                   [](const std::string& folder) {
                     results(folder);
                     symlinkAt(folder, "tulos.json", "vekaro42.dat");
                     return true;
                   },
                   2,
                   "--export-json: cannot write 'tulos.json': it is the results file",
                   "",
                   {"tulos.json link", "vekaro42.dat file"}},
        TargetCase{"anotherHardLinkOfTheResultsFile",
                   Mode::Measure,
                   "--export-json",
                   "kova.json",
                   [](const std::string& folder) {
                     results(folder);
                     fs::create_hard_link(folder + "/vekaro42.dat", folder + "/kova.json");
                     return true;
                   },
                   2,
                   "--export-json: cannot write 'kova.json': it is the results file",
                   "",
                   {"kova.json file", "vekaro42.dat file"}},
        // A save would take the export for a temporary file left behind, and remove it.
        TargetCase{"theTemporaryFileByName",
                   Mode::Measure,
                   "--export-csv",
                   "valiaik.tmp",
                   plainResults,
                   2,
                   "--export-csv: cannot write 'valiaik.tmp': it is the results file's "
                   "temporary file",
                   "",
                   {"vekaro42.dat file"},
                   {"--save=Kone"}},
        TargetCase{"theTemporaryFileThroughALink",
                   Mode::Measure,
                   "--export-json",
                   "v.json",
                   [](const std::string& folder) {
                     results(folder);
                     symlinkAt(folder, "v.json", "valiaik.tmp");
                     return true;
                   },
                   2,
                   "--export-json: cannot write 'v.json': it is the results file's temporary "
                   "file",
                   "",
                   {"v.json link", "vekaro42.dat file"}},
        // The results file a link to a shared one: its save replaces the shared file, with the
        // temporary file beside that.
        TargetCase{"theSharedFileTheResultsFileLinksTo",
                   Mode::Measure,
                   "--export-json",
                   "jaettu/yhteinen.dat",
                   [](const std::string& folder) {
                     fs::create_directory(folder + "/jaettu");
                     results(folder, "jaettu/yhteinen.dat");
                     symlinkAt(folder, "vekaro42.dat", "jaettu/yhteinen.dat");
                     return true;
                   },
                   2,
                   "--export-json: cannot write 'jaettu/yhteinen.dat': it is the results file",
                   "",
                   {"jaettu folder", "jaettu/yhteinen.dat file", "vekaro42.dat link"}},
        TargetCase{"theTemporaryFileBesideTheSharedFile",
                   Mode::Measure,
                   "--export-csv",
                   "jaettu/valiaik.tmp",
                   [](const std::string& folder) {
                     fs::create_directory(folder + "/jaettu");
                     results(folder, "jaettu/yhteinen.dat");
                     symlinkAt(folder, "vekaro42.dat", "jaettu/yhteinen.dat");
                     return true;
                   },
                   2,
                   "--export-csv: cannot write 'jaettu/valiaik.tmp': it is the results file's "
                   "temporary file",
                   "",
                   {"jaettu folder", "jaettu/yhteinen.dat file", "vekaro42.dat link"}},
        TargetCase{"aChartThroughALinkToTheResultsFile",
                   Mode::Compare,
                   "--plot",
                   "kaavio.svg",
                   [](const std::string& folder) {
                     results(folder);
                     symlinkAt(folder, "kaavio.svg", "vekaro42.dat");
                     return true;
                   },
                   2,
                   "--plot: cannot write 'kaavio.svg': it is the results file",
                   "",
                   {"kaavio.svg link", "vekaro42.dat file"}},
        TargetCase{
            "aChartThroughALinkToAFile",
            Mode::Compare,
            "--plot",
            "kaavio.svg",
            [](const std::string& folder) {
              results(folder);
              old(folder, "arkisto/kaavio.svg");
              symlinkAt(folder, "kaavio.svg", "arkisto/kaavio.svg");
              return true;
            },
            0,
            "",
            "arkisto/kaavio.svg",
            {"arkisto folder", "arkisto/kaavio.svg file", "kaavio.svg link", "vekaro42.dat file"}},
        TargetCase{"aChartIntoAFifo",
                   Mode::Compare,
                   "--plot",
                   "putki.svg",
                   [](const std::string& folder) {
                     results(folder);
                     fifo(folder, "putki.svg");
                     return true;
                   },
                   0,
                   "",
                   "putki.svg",
                   {"putki.svg fifo", "vekaro42.dat file"}},
        TargetCase{"aChartIntoAFolder",
                   Mode::Compare,
                   "--plot",
                   "kansio.svg",
                   [](const std::string& folder) {
                     fs::create_directory(folder + "/kansio.svg");
                     return true;
                   },
                   2,
                   "--plot: cannot write 'kansio.svg': it is a folder",
                   "",
                   {"kansio.svg folder"}}),
    [](const ::testing::TestParamInfo<TargetCase>& info) { return info.param.name; });

// /dev/stdout is standard output, whatever that is: a file sent there gets the export after
// the report, and stays the file the shell opened. Root names it /dev/fd/1, which leads there
// the same way through /proc, since a fault would make the system's own /dev/stdout a file,
// where under /dev/fd it can only fail.
TEST(ExportTargetE2eTest, StandardOutputByItsNameFollowsTheReport) {
  testing::TempDir run;
  const std::string name = ::geteuid() == 0 ? "/dev/fd/1" : "/dev/stdout";
  const Ran ran = runWith(run, {"--measure", "--runs=1", "--warmup=0", "--export-csv=" + name},
                          withoutDisplay(run, "program"), "program");
  ASSERT_EQ(ran.status, 0) << ran.err;
  const std::size_t report = ran.out.find("Whole run");
  const std::size_t csv = ran.out.find("run,phase1_ms,");
  ASSERT_NE(report, std::string::npos) << ran.out;
  ASSERT_NE(csv, std::string::npos) << ran.out;
  EXPECT_LT(report, csv) << ran.out;
  EXPECT_EQ(kindAt(run.file("program.out")), "file");
  // The folder holds what the test made and nothing more.
  EXPECT_EQ(listing(run.path()),
            (std::vector<std::string>{"program.err file", "program.out file"}));
}

}  // namespace
}  // namespace nopeustesti::e2e
