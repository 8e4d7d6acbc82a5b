// Two outputs of one measurement into one file, or both onto standard output, by the real
// binary: a usage error naming both, before anything is measured, with nothing written.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/child_process.h"
#include "e2e/terminal_run.h"
#include "support/temp_dir.h"

namespace nopeustesti::e2e {
namespace {

namespace fs = std::filesystem;

struct PlaceCase {
  // Also the suffix of the test's name, so it must be unique and made of letters, digits and
  // underscores, as googletest requires.
  const char* name;
  // Passed in this order, which is also the order in which the error names the two.
  std::vector<std::string> outputs;
  std::string err;  // the usage error's line, before the hint
};

// googletest finds this by argument-dependent lookup and shows the name in a failure instead of
// the struct's bytes.
void PrintTo(const PlaceCase& c, std::ostream* os) {
  *os << c.name;
}

// Both endings stand above kCases because its initialisers concatenate them: within one file,
// globals are initialised from top to bottom.
const std::string kOnto = " both write onto standard output, where only one output can go";
const std::string kInto = " write into the same file, which can hold only one of them";

// The names are relative to the folder the test builds. There tama links to the folder itself, so
// tama/uusi.csv is uusi.csv, and linkki.md leads to vanha.json. The uusi files do not exist
// beforehand, so those pairs must be matched without a file to look at. The error repeats each
// name as it was typed, "./" included.
const PlaceCase kCases[] = {
    {"twoExportsToTheDash",
     {"--export-json=-", "--export-csv=-"},
     "--export-json='-' and --export-csv='-'" + kOnto},
    {"theJsonReportBesideAnExportToTheDash",
     {"--json", "--export-markdown=-"},
     "--json and --export-markdown='-'" + kOnto},
    {"theDashAndStandardOutputByItsName",
     {"--export-csv=-", "--export-json=/dev/stdout"},
     "--export-csv='-' and --export-json='/dev/stdout'" + kOnto},
    {"theJsonReportBesideStandardOutputByItsName",
     {"--json", "--export-csv=/dev/fd/1"},
     "--json and --export-csv='/dev/fd/1'" + kOnto},
    {"twoExportsToOneNewName",
     {"--export-json=uusi.json", "--export-csv=./uusi.json"},
     "--export-json='uusi.json' and --export-csv='./uusi.json'" + kInto},
    {"oneOptionTwiceToOneName",
     {"--export-json=uusi.json", "--export-json=uusi.json"},
     "--export-json='uusi.json' and --export-json='uusi.json'" + kInto},
    {"aLinkToAnotherExportsFile",
     {"--export-json=vanha.json", "--export-markdown=linkki.md"},
     "--export-json='vanha.json' and --export-markdown='linkki.md'" + kInto},
    {"twoExportsIntoOneFifo",
     {"--export-json=putki", "--export-csv=tama/putki"},
     "--export-json='putki' and --export-csv='tama/putki'" + kInto},
    {"aFoldersLinkToAnotherExportsNewFile",
     {"--export-csv=uusi.csv", "--export-json=tama/uusi.csv"},
     "--export-csv='uusi.csv' and --export-json='tama/uusi.csv'" + kInto},
};

class OneOutputOnePlaceE2eTest : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(OneOutputOnePlaceE2eTest, RefusesTwoOutputsInOnePlace) {
  const PlaceCase& c = GetParam();
  testing::TempDir run;
  // A folder of its own below the temporary one keeps the program's captured output out of the
  // listing checked at the end.
  const fs::path folder = run.file("tulokset");
  fs::create_directory(folder);
  std::ofstream(folder / "vanha.json") << "vanha\n";
  fs::create_symlink("vanha.json", folder / "linkki.md");
  fs::create_symlink(".", folder / "tama");
  // Opening a FIFO for writing normally blocks until a reader comes, and there is none here, so
  // the refusal has to come before the output is opened.
  ASSERT_EQ(::mkfifo((folder / "putki").c_str(), 0644), 0);
  std::vector<std::string> arguments = {"--measure", "--runs=1", "--warmup=0"};
  arguments.insert(arguments.end(), c.outputs.begin(), c.outputs.end());
  ChildOptions options = withoutDisplay(run, "program");
  options.working_directory = folder.string();
  const Ran ran = runWith(run, arguments, options, "program");

  // Fatal, since the next line dereferences the status.
  ASSERT_TRUE(ran.status.has_value()) << "the program did not end";
  EXPECT_EQ(*ran.status, 2);
  EXPECT_EQ(ran.err,
            "nopeustesti: " + c.err + "\nTry 'nopeustesti --help' for more information.\n");
  EXPECT_EQ(ran.out, "");
  // Just the four names made above: no uusi file and no temporary one was left.
  EXPECT_EQ(testing::namesIn(folder.string()),
            (std::vector<std::string>{"linkki.md", "putki", "tama", "vanha.json"}));
  // The listing would not show an existing file emptied or overwritten, so its content is compared
  // too.
  EXPECT_EQ(readWholeFile((folder / "vanha.json").string()), "vanha\n");
}

INSTANTIATE_TEST_SUITE_P(Places, OneOutputOnePlaceE2eTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PlaceCase>& info) {
                           return std::string(info.param.name);
                         });

// Outputs that only look alike go where they are told, and a device takes any number of them.
// Root writes into a null device of the test's own, so that a fault could not make the
// system's /dev/null a file.
TEST(OneOutputOnePlaceE2eTest, TakesOutputsThatGoToPlacesOfTheirOwn) {
  testing::TempDir run;
  std::string null_device = "/dev/null";
  if (::geteuid() == 0) {
    null_device = run.file("tyhja");
    const bool made = ::mknod(null_device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    // mknod can succeed where the file system is mounted without device support; only opening the
    // node shows that it works as a device.
    const int fd = made ? ::open(null_device.c_str(), O_WRONLY) : -1;
    if (fd < 0) GTEST_SKIP() << "this file system has no devices";
    ::close(fd);
  }
  // Five outputs in one run: JSON alone on standard output, two files where one name is the
  // beginning of the other, and two exports sharing the null device.
  const Ran ran = runWith(run,
                          {"--measure", "--runs=1", "--warmup=0", "--export-json=-",
                           "--export-csv=ajot.csv", "--export-markdown=ajot.csv.md",
                           "--export-csv=" + null_device, "--export-markdown=" + null_device},
                          withoutDisplay(run, "program"), "program");
  ASSERT_TRUE(ran.status.has_value()) << "the program did not end";
  EXPECT_EQ(*ran.status, 0) << ran.err;
  // A piece of each format shows that every output landed in its own place: the JSON key, the CSV
  // header and the Markdown heading.
  EXPECT_NE(ran.out.find("\"schema_version\""), std::string::npos);
  EXPECT_NE(readWholeFile(run.file("ajot.csv")).find("run,phase1_ms,"), std::string::npos);
  EXPECT_NE(readWholeFile(run.file("ajot.csv.md")).find("# nopeustesti "), std::string::npos);
}

}  // namespace
}  // namespace nopeustesti::e2e
