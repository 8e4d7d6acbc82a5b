// What a failed save tells on standard error: the results file as the user named it, the file
// that stopped the save where that is not the results file, and the reason.
#include "run_data/record_save.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "support/child_run.h"
#include "support/held_lock.h"
#include "support/results_file.h"
#include "support/temp_dir.h"

namespace nopeustesti::testing {
namespace {

const std::string kRecordA = recordBytes("A", {"1", "2", "3", "4", "10"});
const std::string kRecordB = recordBytes("B", {"1", "2", "3", "4", "20"});
const std::string kTwoRecords = kRecordA + kRecordB + "\r\n";

// Two users of the sticky-folder case; the tests run as root, who may become them.
constexpr uid_t kSaver = 65501;
constexpr uid_t kOtherUser = 65502;

// The messages name the folder as the user gave it.
const std::string kShownFolder = "kansio";

struct MessageCase {
  const char* name;
  // Makes the folder's files; may hold a lock of another save in *held.
  std::function<void(const TempDir&, std::unique_ptr<HeldLock>* held)> make;
  std::string told;  // standard error after the save
  std::optional<ChildUser> user = std::nullopt;
  rlim_t file_size_limit = RLIM_INFINITY;
};

void PrintTo(const MessageCase& c, std::ostream* out) {
  *out << c.name;
}

void link(const std::string& target, const std::string& path) {
  std::filesystem::create_symlink(target, path);
}

// A save of "Uusi" in a child process (as the case's user, under its file size limit), and what
// it told.
std::optional<std::string> toldBySave(const TempDir& dir, const MessageCase& c) {
  return runInChild(
      [&] {
        if (c.file_size_limit != RLIM_INFINITY) {
          std::signal(SIGXFSZ, SIG_IGN);
          const rlimit limit{c.file_size_limit, c.file_size_limit};
          if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("no limit");
        }
        FileChannels files(dir.path());
        files.replacementSettings().lock_wait = std::chrono::milliseconds(100);
        const SaveReport report = saveRecord(files, {"Uusi", {1, 2, 3, 4, 25}});
        char* text = nullptr;
        std::size_t size = 0;
        std::FILE* err = ::open_memstream(&text, &size);
        tellAboutSave(report, dir.path(), kShownFolder, err);
        std::fclose(err);
        std::string told(text, size);
        std::free(text);
        return told;
      },
      c.user);
}

class SaveFailureMessage : public ::testing::TestWithParam<MessageCase> {};

TEST_P(SaveFailureMessage, NamesWhatStoppedTheSave) {
  const MessageCase& c = GetParam();
  if (c.user && ::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  TempDir dir;
  std::unique_ptr<HeldLock> held;
  c.make(dir, &held);
  const bool had_results = std::filesystem::exists(dir.file("vekaro42.dat"));
  const std::string before = had_results ? dir.read("vekaro42.dat") : "";
  EXPECT_EQ(toldBySave(dir, c), c.told);
  if (had_results) {
    EXPECT_EQ(dir.read("vekaro42.dat"), before);
  }
}

const std::string kNotSaved = "nopeustesti: the result was not saved into kansio/vekaro42.dat";

INSTANTIATE_TEST_SUITE_P(
    Causes, SaveFailureMessage,
    ::testing::Values(
        MessageCase{
            "danglingLink",
            [](const TempDir& dir, auto*) { link("puuttuu.dat", dir.file("vekaro42.dat")); },
            kNotSaved + " (a link to kansio/puuttuu.dat): file not found\n"},
        MessageCase{
            "danglingLinkIntoAMissingFolder",
            [](const TempDir& dir, auto*) { link("ei/puuttuu.dat", dir.file("vekaro42.dat")); },
            kNotSaved + " (a link to kansio/ei/puuttuu.dat): path not found\n"},
        // The last link of a chain is the one that leads nowhere.
        MessageCase{"chainOfLinksLeadingNowhere",
                    [](const TempDir& dir, auto*) {
                      link("kautta.dat", dir.file("vekaro42.dat"));
                      link("puuttuu.dat", dir.file("kautta.dat"));
                    },
                    kNotSaved + " (a link to kansio/puuttuu.dat): file not found\n"},
        MessageCase{"folderAsTemporaryFile",
                    [](const TempDir& dir, auto*) {
                      dir.write("vekaro42.dat", kTwoRecords);
                      std::filesystem::create_directory(dir.file("valiaik.tmp"));
                    },
                    kNotSaved + ": kansio/valiaik.tmp: not a regular file\n"},
        // Under the results file's lock no other save of it can hold the temporary file.
        MessageCase{"temporaryFileHeldByASaveOfAnotherFile",
                    [](const TempDir& dir, std::unique_ptr<HeldLock>* held) {
                      dir.write("vekaro42.dat", kTwoRecords);
                      dir.write("valiaik.tmp", "toisen tallennus kesken");
                      *held = std::make_unique<HeldLock>(dir.file("valiaik.tmp"));
                    },
                    "nopeustesti: the temporary file stayed locked by a save of another results "
                    "file in this folder; try again\n" +
                        kNotSaved +
                        ": kansio/valiaik.tmp: locked by a save of another file in this folder\n"},
        MessageCase{"resultsFileHeldByAnotherSave",
                    [](const TempDir& dir, std::unique_ptr<HeldLock>* held) {
                      dir.write("vekaro42.dat", kTwoRecords);
                      *held = std::make_unique<HeldLock>(dir.file("vekaro42.dat"));
                    },
                    "nopeustesti: the results file stayed locked by another save; try again\n" +
                        kNotSaved + ": file locked by another save\n"},
        MessageCase{"fileSizeLimit",
                    [](const TempDir& dir, auto*) { dir.write("vekaro42.dat", kTwoRecords); },
                    kNotSaved + ": file size limit exceeded\n", std::nullopt, kTwoRecords.size()},
        MessageCase{"byte26WithRecordsBehindIt",
                    [](const TempDir& dir, auto*) {
                      dir.write("vekaro42.dat", kRecordA + "\r\n\x1a" + kRecordB + "\r\n");
                    },
                    "nopeustesti: the results file holds a byte 26 (Ctrl-Z, an old end-of-file "
                    "mark) with records behind it, as a file joined from two may; a save would "
                    "lose those records, so remove that byte by hand to make the file usable "
                    "again\n" +
                        kNotSaved + ": a byte 26 at line 8 with records behind it\n"},
        // A sticky folder: another user's temporary file, left by a save of theirs, is theirs to
        // remove.
        MessageCase{"anotherUsersTemporaryFileInAStickyFolder",
                    [](const TempDir& dir, auto*) {
                      ASSERT_EQ(::chmod(dir.path().c_str(), 01777), 0);
                      dir.write("vekaro42.dat", kTwoRecords);
                      ASSERT_EQ(::chown(dir.file("vekaro42.dat").c_str(), kSaver, kSaver), 0);
                      dir.write("valiaik.tmp", "kesken");
                      ASSERT_EQ(::chown(dir.file("valiaik.tmp").c_str(), kOtherUser, kOtherUser),
                                0);
                      ASSERT_EQ(::chmod(dir.file("valiaik.tmp").c_str(), 0644), 0);
                    },
                    "nopeustesti: the temporary file was left by a save of another user and "
                    "cannot be removed by this one; its owner, or the folder's owner, can remove "
                    "it\n" +
                        kNotSaved + ": kansio/valiaik.tmp: access refused\n",
                    ChildUser{kSaver, kSaver, {}}},
        // No temporary file is there: the folder refuses a new one, and the message names no
        // temporary file.
        MessageCase{"readOnlyFolder",
                    [](const TempDir& dir, auto*) {
                      dir.write("vekaro42.dat", kTwoRecords);
                      ASSERT_EQ(::chmod(dir.file("vekaro42.dat").c_str(), 0666), 0);
                      ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
                    },
                    kNotSaved + ": access refused\n", ChildUser{kSaver, kSaver, {}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nopeustesti::testing
