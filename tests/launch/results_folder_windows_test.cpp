// The results folder through Windows' wide calls.
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "launch/results_folder.h"
#include "text/wide_text.h"

namespace nopeustesti::testing {
namespace {

// A folder whose name the code page cannot hold is made and entered as named.
TEST(WindowsResultsFolder, IsMadeAndEnteredByItsUtf8Name) {
  const std::filesystem::path start = std::filesystem::current_path();
  const std::string base = utf8FromWide(std::filesystem::temp_directory_path().wstring());
  const std::string folder = base + "nopeustesti-M\xc3\xa4kinen-\xe2\x82\xac\\tulokset";
  const Result<void> entered = enterResultsFolder(folder);
  ASSERT_TRUE(entered.ok()) << entered.message();
  wchar_t current[1024] = {};
  ::GetCurrentDirectoryW(1024, current);
  // Windows does not remove a folder that is a process's current directory, so the test leaves it
  // before the cleanup.
  std::filesystem::current_path(start);
  EXPECT_EQ(utf8FromWide(current), folder);
  // The parent of "tulokset" is the upper new level, so both go.
  std::filesystem::remove_all(std::filesystem::path(wideFromUtf8(folder)).parent_path());
}

TEST(WindowsResultsFolder, DataHomeIsInLocalAppData) {
  const wchar_t* kept = ::_wgetenv(L"LOCALAPPDATA");
  // Copied because setting the variable may invalidate the pointer. An unset variable becomes "",
  // and setting "" removes it again.
  const std::wstring before = kept != nullptr ? kept : L"";
  ::_wputenv_s(L"LOCALAPPDATA", L"C:\\Users\\M\u00e4kinen\\AppData\\Local");
  const auto folder = dataHomeOfThisSystem();
  ::_wputenv_s(L"LOCALAPPDATA", L"AppData");
  // Both answers are taken before the old value is put back, and compared only afterwards.
  const auto relative = dataHomeOfThisSystem();
  ::_wputenv_s(L"LOCALAPPDATA", before.c_str());
  EXPECT_EQ(folder, "C:\\Users\\M\xc3\xa4kinen\\AppData\\Local\\nopeustesti");
  EXPECT_EQ(relative, std::nullopt);
}

}  // namespace
}  // namespace nopeustesti::testing
