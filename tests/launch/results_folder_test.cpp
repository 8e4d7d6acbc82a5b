/*
 * Checks how the results folder is chosen and how it is entered. The choice is tested by two
 * tables, one for a data home variable with a home folder behind it and one for Windows' local
 * application data; both pass the values in as arguments, so these cases leave the process's
 * environment alone. Entering is tested on real folders below a temporary one. Success there
 * changes the current directory of the whole process, so that state is what the fixture has to
 * guard between tests.
 */
#include "launch/results_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "support/temp_dir.h"

namespace nopeustesti {
namespace {

struct DataHomeCase {
  // A null pointer stands for an unset variable and "" for one set to nothing; the cases expect
  // the same answer for both.
  const char* xdg_data_home;
  const char* home;
  std::optional<std::string> folder;
};

class DataHomeFolderTest : public ::testing::TestWithParam<DataHomeCase> {};

TEST_P(DataHomeFolderTest, Is) {
  const DataHomeCase& c = GetParam();
  EXPECT_EQ(dataHomeFolder(c.xdg_data_home, c.home), c.folder);
}

// The first value wins when it is absolute, whatever the home is: "/srv/data" with "home/u" still
// gives "/srv/data/nopeustesti". Otherwise the home decides, and if that is not absolute either,
// there is no folder at all.
INSTANTIATE_TEST_SUITE_P(
    Environments, DataHomeFolderTest,
    ::testing::Values(
        DataHomeCase{"/srv/data", "/home/u", "/srv/data/nopeustesti"},
        DataHomeCase{nullptr, "/home/u", "/home/u/.local/share/nopeustesti"},
        DataHomeCase{"", "/home/u", "/home/u/.local/share/nopeustesti"},
        // A relative XDG_DATA_HOME is invalid and to be ignored.
        DataHomeCase{"data", "/home/u", "/home/u/.local/share/nopeustesti"},
        DataHomeCase{"/srv/data", nullptr, "/srv/data/nopeustesti"},
        DataHomeCase{nullptr, nullptr, std::nullopt}, DataHomeCase{"relative", "", std::nullopt},
        // A home that is empty or relative would put the folder under wherever
        // the program was started.
        DataHomeCase{nullptr, "", std::nullopt}, DataHomeCase{nullptr, "home/u", std::nullopt},
        DataHomeCase{"", "./home", std::nullopt}, DataHomeCase{"data", "~/koti", std::nullopt},
        DataHomeCase{"/srv/data", "home/u", "/srv/data/nopeustesti"}));

struct WindowsDataHomeCase {
  const char* local_app_data;
  std::optional<std::string> folder;
};

class WindowsDataHomeFolderTest : public ::testing::TestWithParam<WindowsDataHomeCase> {};

TEST_P(WindowsDataHomeFolderTest, Is) {
  const WindowsDataHomeCase& c = GetParam();
  EXPECT_EQ(windowsDataHomeFolder(c.local_app_data), c.folder);
}

// A separator already at the end is not doubled: "d:/data/" gives "d:/data/nopeustesti".
// "C:AppData" names a drive but no root, so it counts as relative.
INSTANTIATE_TEST_SUITE_P(
    Environments, WindowsDataHomeFolderTest,
    ::testing::Values(WindowsDataHomeCase{"C:\\Users\\M\xc3\xa4kinen\\AppData\\Local",
                                          "C:\\Users\\M\xc3\xa4kinen\\AppData\\Local\\nopeustesti"},
                      WindowsDataHomeCase{"d:/data/", "d:/data/nopeustesti"},
                      WindowsDataHomeCase{"\\\\server\\koti", "\\\\server\\koti\\nopeustesti"},
                      // Unset, empty, relative to the current folder or to the current drive's
                      // root: the folder would depend on where the program was started.
                      WindowsDataHomeCase{nullptr, std::nullopt},
                      WindowsDataHomeCase{"", std::nullopt},
                      WindowsDataHomeCase{"AppData\\Local", std::nullopt},
                      WindowsDataHomeCase{"C:AppData", std::nullopt},
                      WindowsDataHomeCase{"\\Users\\u", std::nullopt},
                      WindowsDataHomeCase{"\\\\", std::nullopt}));

// Each test goes back to the directory it started in: the others name files relative to it.
class EnterResultsFolderTest : public ::testing::Test {
 protected:
  // Runs after a failed ASSERT too, and before dir_ is destroyed, so the process no longer stands
  // in the temporary folder by then.
  void TearDown() override { std::filesystem::current_path(start_); }
  // Initialized as the fixture is built, before the test body can change the directory.
  std::filesystem::path start_ = std::filesystem::current_path();
  testing::TempDir dir_;
};

TEST_F(EnterResultsFolderTest, CreatesMissingParentsAndMakesTheFolderCurrent) {
  const std::string folder = dir_.file("a/b/c");
  const Result<void> entered = enterResultsFolder(folder);
  ASSERT_TRUE(entered.ok()) << entered.message();
  // The system reports the current directory with symbolic links resolved, so the expected path is
  // resolved too.
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(folder));
}

TEST_F(EnterResultsFolderTest, EntersAnExistingFolderAndLeavesItsFiles) {
  dir_.write("vekaro42.dat", "kept");
  const Result<void> entered = enterResultsFolder(dir_.path());
  ASSERT_TRUE(entered.ok()) << entered.message();
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(dir_.path()));
  EXPECT_EQ(dir_.read("vekaro42.dat"), "kept");
}

TEST_F(EnterResultsFolderTest, FailsWithAMessageWhereNoFolderCanBe) {
  dir_.write("file", "");
  ASSERT_EQ(mkdir(dir_.file("shut").c_str(), 0), 0);
  // A plain file in the folder's place, a plain file as its parent, and an empty name.
  for (const std::string& folder : {dir_.file("file"), dir_.file("file/below"), std::string{}}) {
    const Result<void> entered = enterResultsFolder(folder);
    ASSERT_FALSE(entered.ok()) << folder;
    // The quotes make even the empty name visible, as ''.
    EXPECT_NE(entered.message().find("'" + folder + "'"), std::string::npos) << entered.message();
    EXPECT_EQ(entered.exitStatus(), kExitFailure);
    // A failed attempt must leave the current directory as it was.
    EXPECT_EQ(std::filesystem::current_path(), start_);
  }
#ifndef _WIN32
  // Root may enter any folder, whatever its mode says (Windows keeps no mode).
  if (geteuid() != 0) {
    // The folder made with mode 0 cannot be searched, so nothing can be created or entered below
    // it.
    EXPECT_FALSE(enterResultsFolder(dir_.file("shut/inner")).ok());
  }
#endif
}

}  // namespace
}  // namespace nopeustesti
