// The files a comparison reads: each path given, a folder as the exports directly in it.
#include "compare/comparison_inputs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace nopeustesti::testing {
namespace {

// A file as a folder's listing names it: the folder, the system's separator, the name.
std::string listed(const TempDir& dir, const std::string& folder, const char* name) {
  return (std::filesystem::path(dir.file(folder)) / name).string();
}

TEST(ComparisonInputs, TakesAFoldersExportsInTheOrderOfTheirNames) {
  TempDir dir;
  ASSERT_EQ(::mkdir(dir.file("parvi").c_str(), 0700), 0);
  std::vector<const char*> names{"kone10.json", "Kone2.json", "kone1.json"};
#ifndef _WIN32
  // Windows' file names are blind to case: there the two are one file.
  names.push_back("kone2.json");
#endif
  for (const char* name : names) dir.write(std::string("parvi/") + name, "{}");
  std::vector<std::string> expected{listed(dir, "parvi", "Kone2.json"),
                                    listed(dir, "parvi", "kone1.json"),
                                    listed(dir, "parvi", "kone10.json")};
#ifndef _WIN32
  expected.push_back(listed(dir, "parvi", "kone2.json"));
#endif
  EXPECT_EQ(comparisonFiles({dir.file("parvi")}), expected);
}

TEST(ComparisonInputs, LeavesOutWhatIsNoFinishedExport) {
  TempDir dir;
  ASSERT_EQ(::mkdir(dir.file("parvi").c_str(), 0700), 0);
  dir.write("parvi/kone1.json", "{}");
  // An export being written under its temporary name, a hidden file, other temporary names
  // and other files.
  dir.write("parvi/.kone2.json.4711", "{");
  dir.write("parvi/.kone3.json", "{}");
  dir.write("parvi/kone4.json.tmp", "{");
  dir.write("parvi/kone5.json~", "{}");
  dir.write("parvi/muistiinpanot.txt", "");
  // Not directly in the folder, and a folder named like an export.
  ASSERT_EQ(::mkdir(dir.file("parvi/vanhat").c_str(), 0700), 0);
  dir.write("parvi/vanhat/kone6.json", "{}");
  ASSERT_EQ(::mkdir(dir.file("parvi/kone7.json").c_str(), 0700), 0);
  std::vector<std::string> expected{listed(dir, "parvi", "kone1.json")};
#ifndef _WIN32
  // A link to an export is one, in the place of its own name (symbolic links need a privilege
  // on Windows).
  dir.write("kone0.json", "{}");
  ASSERT_EQ(::symlink("../kone0.json", dir.file("parvi/kone8.json").c_str()), 0);
  expected.push_back(dir.file("parvi/kone8.json"));
#endif
  EXPECT_EQ(comparisonFiles({dir.file("parvi")}), expected);
}

TEST(ComparisonInputs, KeepsTheOrderOfFilesAndFoldersGiven) {
  TempDir dir;
  ASSERT_EQ(::mkdir(dir.file("parvi").c_str(), 0700), 0);
  dir.write("parvi/b.json", "{}");
  dir.write("parvi/a.json", "{}");
  dir.write("perus.json", "{}");
  // A file given by name is taken whatever its name, the first of all as the baseline.
  dir.write("viime viikko.txt", "{}");
  EXPECT_EQ(
      comparisonFiles({dir.file("viime viikko.txt"), dir.file("parvi"), dir.file("perus.json")}),
      (std::vector<std::string>{dir.file("viime viikko.txt"), listed(dir, "parvi", "a.json"),
                                listed(dir, "parvi", "b.json"), dir.file("perus.json")}));
}

TEST(ComparisonInputs, TakesAFileNamedAgainOnceInItsFirstPlace) {
  TempDir dir;
  ASSERT_EQ(::mkdir(dir.file("parvi").c_str(), 0700), 0);
  dir.write("parvi/a.json", "{}");
  dir.write("parvi/perus.json", "{}");
  dir.write("parvi/b.json", "{}");
  // The baseline first, then its folder; once more through a link (where the system lets
  // anyone make one) and under another spelling.
  std::vector<std::string> named{dir.file("parvi/perus.json"), dir.file("parvi"),
                                 dir.file("parvi/../parvi/a.json")};
#ifndef _WIN32
  ASSERT_EQ(::symlink("parvi/b.json", dir.file("linkki.json").c_str()), 0);
  named.insert(named.begin() + 2, dir.file("linkki.json"));
#endif
  EXPECT_EQ(comparisonFiles(named),
            (std::vector<std::string>{dir.file("parvi/perus.json"), listed(dir, "parvi", "a.json"),
                                      listed(dir, "parvi", "b.json")}));
}

TEST(ComparisonInputs, TellsWhichPathsNamedAFileAgain) {
  TempDir dir;
  ASSERT_EQ(::mkdir(dir.file("parvi").c_str(), 0700), 0);
  dir.write("parvi/a.json", "{}");
  dir.write("parvi/b.json", "{}");
  const ComparisonFileList list =
      comparisonFileList({dir.file("parvi/a.json"), dir.file("parvi/a.json"), dir.file("parvi")});
  EXPECT_EQ(list.files,
            (std::vector<std::string>{dir.file("parvi/a.json"), listed(dir, "parvi", "b.json")}));
  EXPECT_EQ(list.named_again,
            (std::vector<std::string>{dir.file("parvi/a.json"), listed(dir, "parvi", "a.json")}));
  EXPECT_TRUE(list.left_out.empty());
}

TEST(ComparisonInputs, RefusesAFolderWithoutExports) {
  TempDir dir;
  ASSERT_EQ(::mkdir(dir.file("tyhja").c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(dir.file("kesken").c_str(), 0700), 0);
  dir.write("kesken/.kone1.json.4711", "{");
  for (const char* folder : {"tyhja", "kesken"}) {
    try {
      comparisonFiles({dir.file(folder)});
      ADD_FAILURE() << folder << " gave files";
    } catch (const BadComparisonInput& bad) {
      EXPECT_EQ(bad.what(),
                dir.file(folder) + " holds no exports (no *.json files directly in it)");
    }
  }
}

// What cannot be read as an export is named, and never opened: a FIFO would wait for ever.
TEST(ComparisonInputs, NamesWhatAFolderHoldsUnderAnExportsNameThatIsNoFile) {
#ifdef _WIN32
  GTEST_SKIP() << "symbolic links, FIFOs and devices in a folder are POSIX fixtures";
#else
  TempDir dir;
  ASSERT_EQ(::mkdir(dir.file("parvi").c_str(), 0700), 0);
  dir.write("parvi/kone1.json", "{}");
  ASSERT_EQ(::symlink("puuttuu.json", dir.file("parvi/kone2.json").c_str()), 0);
  ASSERT_EQ(::symlink("kone3.json", dir.file("parvi/kone3.json").c_str()), 0);
  ASSERT_EQ(::mkfifo(dir.file("parvi/kone4.json").c_str(), 0600), 0);
  ASSERT_EQ(::symlink("/dev/null", dir.file("parvi/kone5.json").c_str()), 0);
  ASSERT_EQ(::mkdir(dir.file("parvi/kone6.json").c_str(), 0700), 0);
  // Not an export's name: not looked at.
  ASSERT_EQ(::mkfifo(dir.file("parvi/putki").c_str(), 0600), 0);
  const ComparisonFileList list = comparisonFileList({dir.file("parvi")});
  EXPECT_EQ(list.files, std::vector<std::string>{dir.file("parvi/kone1.json")});
  std::vector<std::pair<std::string, std::string> > named;
  for (const LeftOutFile& file : list.left_out) named.emplace_back(file.path, file.why);
  EXPECT_EQ(named, (std::vector<std::pair<std::string, std::string> >{
                       {dir.file("parvi/kone2.json"), "a link that leads nowhere"},
                       {dir.file("parvi/kone3.json"), "a loop of links"},
                       {dir.file("parvi/kone4.json"), "a FIFO"},
                       {dir.file("parvi/kone5.json"), "a device"}}));
#endif
}

TEST(ComparisonInputs, RefusesAPathThatIsNotThere) {
  TempDir dir;
  try {
    comparisonFiles({dir.file("puuttuu")});
    FAIL() << "a missing path gave files";
  } catch (const BadComparisonInput& bad) {
    EXPECT_EQ(bad.what(), "cannot read " + dir.file("puuttuu") + ": No such file or directory");
  }
}

}  // namespace
}  // namespace nopeustesti::testing
