// The results file where many machines and users reach it: odd files in its place, links,
// shared folders, locks held by other saves, and faults after the rename.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "console/keys.h"
#include "platform/headless/headless_platform.h"
#include "results/comparison_table.h"
#include "results/save_result.h"
#include "run_data/program_state.h"
#include "support/child_run.h"
#include "support/expected_screens.h"
#include "support/results_file.h"
#include "support/screen_reader.h"
#include "support/table_screen_reader.h"
#include "support/temp_dir.h"

namespace nopeustesti::testing {
namespace {

const std::string kResults = "vekaro42.dat";
const std::string kTemporary = "valiaik.tmp";
const std::string kSaved(kSavedMessage);
const std::string kNotSaved(kNotSavedMessage);

std::string record(std::string_view description, std::string_view total) {
  return recordBytes(description, {"1", "2", "3", "4", total});
}
const std::string kA = record("A", "10");
const std::string kB = record("B", "30");
const std::string kUusi = record("Uusi", "25");

std::string withoutLeadingBlanks(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? "" : text.substr(first);
}

// The save's message (row 16) for "Uusi" with a total of 25, in a child process so that a save
// that hangs shows as "no answer" rather than hanging the suite.
std::string saveIn(const std::string& directory, const std::optional<ChildUser>& user = {}) {
  const std::optional<std::string> message = runInChild(
      [&] {
        HeadlessPlatform platform({kUntilIdle, "x"});
        ProgramState state(platform, directory);
        state.console.enterGraphicsMode();
        state.description = "Uusi";
        state.times = {1, 2, 3, 4, 25};
        saveResult(state);
        return withoutLeadingBlanks(trimmedRow(state.console.framebuffer(), 16));
      },
      user);
  return message ? *message : "no answer";
}

// The descriptions on the first page of the table, comma-separated, in a child process.
std::string tableIn(const std::string& directory) {
  const std::optional<std::string> rows = runInChild([&] {
    HeadlessPlatform platform;
    ProgramState state(platform, directory);
    state.console.enterGraphicsMode();
    showComparisonTable(state);
    drawTablePage(state);
    std::string descriptions;
    for (int j = 1; j <= 13; ++j) {
      const std::string description = trimmedRow(state.console.framebuffer(), tableRow(j));
      if (description.empty()) break;
      if (!descriptions.empty()) descriptions += ",";
      descriptions += description.substr(0, description.find(' '));
    }
    return descriptions;
  });
  return rows ? *rows : "no answer";
}

std::vector<std::string> descriptionsIn(const std::string& directory, const std::string& name) {
  const ReadBack back = readBack(directory, name);
  EXPECT_TRUE(back.endMarkerFound) << back.failure;
  return back.descriptions;
}

bool isSymlink(const std::string& path) {
  return std::filesystem::is_symlink(std::filesystem::symlink_status(path));
}

// --- Odd files in place of the results file or the temporary file -----------------------------

struct Folders {
  TempDir& dir;        // the program's folder
  TempDir& elsewhere;  // a folder that links lead to
};

struct OddFileCase {
  const char* name;
  std::function<void(const Folders&)> make;
  std::string table;  // the first page before the save
  bool saved;
  // What must hold on disk after the save.
  std::function<void(const Folders&)> check;
};

void PrintTo(const OddFileCase& c, std::ostream* out) {
  *out << c.name;
}

class OddFile : public ::testing::TestWithParam<OddFileCase> {
 protected:
  TempDir dir_;
  TempDir elsewhere_;
};

TEST_P(OddFile, IsAnsweredAtOnceAndLosesNothing) {
  const OddFileCase& c = GetParam();
  const Folders folders{dir_, elsewhere_};
  c.make(folders);
  EXPECT_EQ(tableIn(dir_.path()), c.table);
  EXPECT_EQ(saveIn(dir_.path()), c.saved ? kSaved : kNotSaved);
  c.check(folders);
}

void makeFifo(const std::string& path) {
  ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
}

void makeSocket(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof address.sun_path);
  path.copy(address.sun_path, path.size());
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ::close(fd);  // the socket file stays
}

void link(const std::string& target, const std::string& path) {
  std::filesystem::create_symlink(target, path);
}

INSTANTIATE_TEST_SUITE_P(
    Files, OddFile,
    ::testing::Values(
        OddFileCase{"fifoAsResultsFile", [](const Folders& f) { makeFifo(f.dir.file(kResults)); },
                    "", false,
                    [](const Folders& f) {
                      struct stat status;
                      ASSERT_EQ(::lstat(f.dir.file(kResults).c_str(), &status), 0);
                      EXPECT_TRUE(S_ISFIFO(status.st_mode));
                    }},
        OddFileCase{"fifoAsTemporaryFile",
                    [](const Folders& f) {
                      f.dir.write(kResults, kA + "\r\n");
                      makeFifo(f.dir.file(kTemporary));
                    },
                    "A", true,
                    [](const Folders& f) {
                      EXPECT_EQ(f.dir.read(kResults), kA + kUusi + "\r\n");
                      EXPECT_FALSE(f.dir.exists(kTemporary));
                    }},
        OddFileCase{
            "folderAsResultsFile",
            [](const Folders& f) { std::filesystem::create_directory(f.dir.file(kResults)); }, "",
            false,
            [](const Folders& f) {
              EXPECT_TRUE(std::filesystem::is_directory(f.dir.file(kResults)));
            }},
        OddFileCase{"socketAsResultsFile",
                    [](const Folders& f) { makeSocket(f.dir.file(kResults)); }, "", false,
                    [](const Folders& f) {
                      EXPECT_TRUE(std::filesystem::is_socket(f.dir.file(kResults)));
                    }},
        OddFileCase{"linkToADevice",
                    [](const Folders& f) { link("/dev/zero", f.dir.file(kResults)); }, "", false,
                    [](const Folders& f) { EXPECT_TRUE(isSymlink(f.dir.file(kResults))); }},
        OddFileCase{"linkToTheSharedFile",
                    [](const Folders& f) {
                      f.elsewhere.write("jaettu.dat", kA + "\r\n");
                      link(f.elsewhere.file("jaettu.dat"), f.dir.file(kResults));
                    },
                    "A", true,
                    [](const Folders& f) {
                      EXPECT_TRUE(isSymlink(f.dir.file(kResults)));
                      EXPECT_EQ(f.elsewhere.read("jaettu.dat"), kA + kUusi + "\r\n");
                      EXPECT_FALSE(f.dir.exists(kTemporary));
                      EXPECT_FALSE(f.elsewhere.exists(kTemporary));
                    }},
        // Relative links are relative to the folder of the link.
        OddFileCase{"chainOfRelativeLinks",
                    [](const Folders& f) {
                      std::filesystem::create_directory(f.dir.file("jako"));
                      f.dir.write("jako/tulokset.dat", kB + "\r\n");
                      link("jako/kautta.dat", f.dir.file(kResults));
                      link("tulokset.dat", f.dir.file("jako/kautta.dat"));
                    },
                    "B", true,
                    [](const Folders& f) {
                      EXPECT_TRUE(isSymlink(f.dir.file(kResults)));
                      EXPECT_TRUE(isSymlink(f.dir.file("jako/kautta.dat")));
                      EXPECT_EQ(f.dir.read("jako/tulokset.dat"), kUusi + kB + "\r\n");
                    }},
        // A link to a share that is not there must not quietly become a file of its own.
        OddFileCase{
            "danglingLink",
            [](const Folders& f) { link(f.elsewhere.file("puuttuu.dat"), f.dir.file(kResults)); },
            "", false,
            [](const Folders& f) {
              EXPECT_TRUE(isSymlink(f.dir.file(kResults)));
              EXPECT_FALSE(f.elsewhere.exists("puuttuu.dat"));
              EXPECT_FALSE(f.elsewhere.exists(kTemporary));
            }},
        OddFileCase{"linkLoop",
                    [](const Folders& f) {
                      link("silmukka.dat", f.dir.file(kResults));
                      link(kResults, f.dir.file("silmukka.dat"));
                    },
                    "", false,
                    [](const Folders& f) { EXPECT_TRUE(isSymlink(f.dir.file(kResults))); }},
        // Replacing a file with other names would part it from them: refused, both names keep
        // the same file.
        OddFileCase{"hardLink",
                    [](const Folders& f) {
                      f.elsewhere.write("jaettu.dat", kA + "\r\n");
                      ASSERT_EQ(::link(f.elsewhere.file("jaettu.dat").c_str(),
                                       f.dir.file(kResults).c_str()),
                                0);
                    },
                    "A", false,
                    [](const Folders& f) {
                      EXPECT_EQ(f.elsewhere.read("jaettu.dat"), kA + "\r\n");
                      struct stat status;
                      ASSERT_EQ(::stat(f.dir.file(kResults).c_str(), &status), 0);
                      EXPECT_EQ(status.st_nlink, 2u);
                    }},
        OddFileCase{
            "endlessItem",
            [](const Folders& f) { f.dir.write(kResults, std::string(3 << 20, 'x')); }, "", false,
            [](const Folders& f) { EXPECT_EQ(f.dir.read(kResults), std::string(3 << 20, 'x')); }},
        // Hand-merged files: every complete record is shown and kept, in order of total, with
        // one end marker.
        OddFileCase{"twoFilesJoined",
                    [](const Folders& f) {
                      f.dir.write(kResults, kA + kB + "\r\n" + record("C", "20") +
                                                record("D", "40") + "\r\n");
                    },
                    "A,B,C,D", true,
                    [](const Folders& f) {
                      EXPECT_EQ(f.dir.read(kResults),
                                kA + record("C", "20") + kUusi + kB + record("D", "40") + "\r\n");
                    }},
        OddFileCase{
            "blankLinesBetweenRecords",
            [](const Folders& f) { f.dir.write(kResults, kA + "\r\n\r\n" + kB + "\r\n"); }, "A,B",
            true,
            [](const Folders& f) { EXPECT_EQ(f.dir.read(kResults), kA + kUusi + kB + "\r\n"); }}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Owners, groups and modes --------------------------------------------------------------------

constexpr uid_t kFirstUser = 65501;
constexpr uid_t kSecondUser = 65502;
constexpr gid_t kOwnGroup = 65501;
constexpr gid_t kSharedGroup = 65510;

class SharedFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as two users";
  }
  mode_t modeOf(const std::string& name) const {
    struct stat status;
    EXPECT_EQ(::stat(dir_.file(name).c_str(), &status), 0);
    return status.st_mode & 07777;
  }
  TempDir dir_;
};

// A folder of the group (2775) with a group-writable file: whoever of the group saves, the file
// stays the group's and writable for the group, and every save lands.
TEST_F(SharedFolder, EveryMemberOfTheGroupCanSaveInTurn) {
  ASSERT_EQ(::chown(dir_.path().c_str(), kFirstUser, kSharedGroup), 0);
  ASSERT_EQ(::chmod(dir_.path().c_str(), 02775), 0);
  dir_.write(kResults, kA + "\r\n");
  ASSERT_EQ(::chown(dir_.file(kResults).c_str(), kFirstUser, kSharedGroup), 0);
  ASSERT_EQ(::chmod(dir_.file(kResults).c_str(), 0664), 0);
  // A temporary file left by the first user's failed save must not stop the second.
  dir_.write(kTemporary, "kesken");
  ASSERT_EQ(::chown(dir_.file(kTemporary).c_str(), kFirstUser, kSharedGroup), 0);
  ASSERT_EQ(::chmod(dir_.file(kTemporary).c_str(), 0644), 0);

  const ChildUser second{kSecondUser, kSecondUser, {kSharedGroup}};
  const ChildUser first{kFirstUser, kOwnGroup, {kSharedGroup}};
  // The users' umask would make new files 0644.
  const mode_t old_umask = ::umask(022);
  EXPECT_EQ(saveIn(dir_.path(), second), kSaved);
  ::umask(old_umask);
  EXPECT_EQ(modeOf(kResults), 0664u);
  struct stat status;
  ASSERT_EQ(::stat(dir_.file(kResults).c_str(), &status), 0);
  EXPECT_EQ(status.st_gid, kSharedGroup);
  EXPECT_EQ(saveIn(dir_.path(), first), kSaved);
  EXPECT_EQ(saveIn(dir_.path(), second), kSaved);
  EXPECT_EQ(descriptionsIn(dir_.path(), kResults),
            (std::vector<std::string>{"A", "Uusi", "Uusi", "Uusi"}));
  EXPECT_EQ(modeOf(kResults), 0664u);
}

// A sticky group folder (3775): a member may create files there but not replace the owner's
// results file. The member's refused save must take its temporary file with it, or every later
// save of the owner would fail on a file the owner may not remove.
TEST_F(SharedFolder, ASaveRefusedToAMemberLeavesNothingThatStopsTheOwner) {
  ASSERT_EQ(::chown(dir_.path().c_str(), kFirstUser, kSharedGroup), 0);
  ASSERT_EQ(::chmod(dir_.path().c_str(), 03775), 0);
  dir_.write(kResults, kA + "\r\n");
  ASSERT_EQ(::chown(dir_.file(kResults).c_str(), kFirstUser, kSharedGroup), 0);
  ASSERT_EQ(::chmod(dir_.file(kResults).c_str(), 0664), 0);

  const ChildUser member{kSecondUser, kSecondUser, {kSharedGroup}};
  const ChildUser owner{kFirstUser, kOwnGroup, {kSharedGroup}};
  EXPECT_EQ(saveIn(dir_.path(), member), kNotSaved);
  EXPECT_EQ(dir_.read(kResults), kA + "\r\n");
  EXPECT_FALSE(dir_.exists(kTemporary));
  EXPECT_EQ(saveIn(dir_.path(), owner), kSaved);
  EXPECT_EQ(dir_.read(kResults), kA + kUusi + "\r\n");
}

TEST_F(SharedFolder, RootKeepsTheOwnerAndModeAndHonoursWriteProtection) {
  dir_.write(kResults, kA + "\r\n");
  ASSERT_EQ(::chown(dir_.file(kResults).c_str(), kFirstUser, kSharedGroup), 0);
  ASSERT_EQ(::chmod(dir_.file(kResults).c_str(), 0640), 0);
  EXPECT_EQ(saveIn(dir_.path()), kSaved);
  struct stat status;
  ASSERT_EQ(::stat(dir_.file(kResults).c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, kFirstUser);
  EXPECT_EQ(status.st_gid, kSharedGroup);
  EXPECT_EQ(modeOf(kResults), 0640u);

  const std::string before = dir_.read(kResults);
  ASSERT_EQ(::chmod(dir_.file(kResults).c_str(), 0444), 0);
  EXPECT_EQ(saveIn(dir_.path()), kNotSaved);
  EXPECT_EQ(dir_.read(kResults), before);
  EXPECT_EQ(modeOf(kResults), 0444u);
}

// --- Locks and faults, in this process -----------------------------------------------------------

// The lock another program's save holds on the file; -1 when it cannot be taken. Closing the
// descriptor releases it.
int lockAsAnotherSave(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  if (fd < 0 || ::fcntl(fd, F_OFD_SETLK, &lock) != 0) return -1;
  return fd;
}

class SaveInProcess : public ::testing::Test {
 protected:
  SaveInProcess() : state_(platform_, dir_.path()) { state_.console.enterGraphicsMode(); }

  std::string save() {
    state_.console.clearScreen();
    state_.description = "Uusi";
    state_.times = {1, 2, 3, 4, 25};
    platform_.queueKeys({kUntilIdle, "x"});
    saveResult(state_);
    return withoutLeadingBlanks(trimmedRow(state_.console.framebuffer(), 16));
  }
  ReplacementSettings& settings() { return state_.files.replacementSettings(); }

  TempDir dir_;
  HeadlessPlatform platform_;
  ProgramState state_;
};

// The rename is the save: an error from the folder's sync after it is told on standard error,
// and the user is not led to save the same result twice.
TEST_F(SaveInProcess, AFolderSyncErrorAfterTheRenameStillReportsTheSave) {
  dir_.write(kResults, kA + "\r\n");
  settings().sync_folder = [](const FileHandle&) { return EIO; };
  ::testing::internal::CaptureStderr();
  const std::string message = save();
  const std::string told = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(message, kSaved);
  EXPECT_EQ(dir_.read(kResults), kA + kUusi + "\r\n");
  EXPECT_NE(told.find("saved"), std::string::npos) << told;
}

// Another save holding the file: this one waits its time, then fails and changes nothing.
TEST_F(SaveInProcess, ALockHeldTooLongFailsTheSave) {
  dir_.write(kResults, kA + "\r\n");
  const int other = lockAsAnotherSave(dir_.file(kResults));
  ASSERT_GE(other, 0);
  settings().lock_wait = std::chrono::milliseconds(200);

  ::testing::internal::CaptureStderr();
  EXPECT_EQ(save(), kNotSaved);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("locked"), std::string::npos);
  EXPECT_EQ(dir_.read(kResults), kA + "\r\n");

  ::close(other);
  EXPECT_EQ(save(), kSaved);
  EXPECT_EQ(dir_.read(kResults), kA + kUusi + "\r\n");
}

// A save that waits for another gets the lock of a file the other has just replaced: it must
// start again from the new file, or the other's record would be lost.
TEST(SaveAfterAnother, WaitingSaveCopiesTheFileTheOtherSaveLeft) {
  TempDir dir;
  dir.write(kResults, kA + "\r\n");
  const int other = lockAsAnotherSave(dir.file(kResults));
  ASSERT_GE(other, 0);

  std::optional<std::string> message;
  std::thread waiting([&] { message = saveIn(dir.path()); });
  // The other save's rename, then its unlock.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  dir.write("toisen.tmp", kA + kB + "\r\n");
  ASSERT_EQ(::rename(dir.file("toisen.tmp").c_str(), dir.file(kResults).c_str()), 0);
  ::close(other);
  waiting.join();

  EXPECT_EQ(message, kSaved);
  EXPECT_EQ(dir.read(kResults), kA + kUusi + kB + "\r\n");
}

// --- A full disk
// ----------------------------------------------------------------------------------

// A results file on a small disk of its own (a tmpfs in a mount namespace of the child's), with
// room for the file but not for a second copy: the save fails, and the disk is as free as before.
TEST(SaveOnAFullDisk, FailsAndFreesTheSpaceOfItsCopy) {
  TempDir dir;
  const std::optional<std::string> outcome = runInChild([&]() -> std::string {
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", dir.path().c_str(), "tmpfs", 0, "size=96k") != 0) {
      return "skip: " + std::string(std::strerror(errno));
    }
    const std::string stored = numberedRecords(1, 1400) + "\r\n";  // about 60 kB
    dir.write(kResults, stored);
    struct statvfs before;
    struct statvfs after;
    ::statvfs(dir.path().c_str(), &before);
    const std::string message = saveIn(dir.path());
    ::statvfs(dir.path().c_str(), &after);
    std::string report = message;
    if (dir.read(kResults) != stored) report += "; the results file changed";
    if (dir.exists(kTemporary)) report += "; the temporary file stayed";
    if (after.f_bfree != before.f_bfree) report += "; the disk is fuller than before";
    return report;
  });
  ASSERT_TRUE(outcome);
  if (outcome->rfind("skip: ", 0) == 0) GTEST_SKIP() << "no tmpfs of its own: " << *outcome;
  EXPECT_EQ(*outcome, kNotSaved);
}

// --- Two results files in one folder
// ----------------------------------------------------------------

// A desk's results file that links to another file in the shared folder shares the temporary
// file's name with the shared folder's own results file. A save of one, held between its last
// check of the temporary file and its rename, makes a save of the other wait for it instead of
// taking the name from under it.
TEST(TwoResultsFilesInOneFolder, ASaveWaitsWhileTheOtherHoldsTheTemporaryFile) {
  TempDir shared;
  TempDir desk;
  shared.write(kResults, kA + "\r\n");
  shared.write("other.dat", kB + "\r\n");
  ASSERT_EQ(::symlink(shared.file("other.dat").c_str(), desk.file(kResults).c_str()), 0);

  std::atomic<bool> first_held{false};
  std::atomic<bool> second_waited{false};
  const auto saveInThread = [](const std::string& directory,
                               const std::function<void(ReplacementSettings&)>& adjust) {
    HeadlessPlatform platform({kUntilIdle, "x"});
    ProgramState state(platform, directory);
    state.console.enterGraphicsMode();
    adjust(state.files.replacementSettings());
    state.description = "Uusi";
    state.times = {1, 2, 3, 4, 25};
    saveResult(state);
    return withoutLeadingBlanks(trimmedRow(state.console.framebuffer(), 16));
  };
  std::string first_message;
  std::thread first([&] {
    first_message = saveInThread(shared.path(), [&](ReplacementSettings& settings) {
      settings.before_rename = [&] {
        first_held = true;
        // Until the other save has found the name held; a bound keeps a fault from hanging.
        for (int waited_ms = 0; !second_waited && waited_ms < 5000; ++waited_ms) {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
      };
    });
  });
  while (!first_held) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const std::string second_message = saveInThread(desk.path(), [&](ReplacementSettings& settings) {
    settings.wait_abandoned = [&] {
      second_waited = true;
      return false;
    };
  });
  first.join();

  EXPECT_TRUE(second_waited);
  EXPECT_EQ(first_message, kSaved);
  EXPECT_EQ(second_message, kSaved);
  EXPECT_EQ(shared.read(kResults), kA + kUusi + "\r\n");
  EXPECT_EQ(shared.read("other.dat"), kUusi + kB + "\r\n");
  EXPECT_TRUE(std::filesystem::is_symlink(desk.file(kResults)));
  EXPECT_FALSE(shared.exists(kTemporary));
}

// A temporary file that another save holds is never removed, even when that save's results
// file is somewhere else: the save waits its time and fails with the name untouched.
TEST(TwoResultsFilesInOneFolder, AHeldTemporaryFileIsNeitherRemovedNorRenamed) {
  TempDir dir;
  dir.write(kResults, kA + "\r\n");
  dir.write(kTemporary, "toisen tallennus kesken");
  const int other = lockAsAnotherSave(dir.file(kTemporary));
  ASSERT_GE(other, 0);

  HeadlessPlatform platform({kUntilIdle, "x"});
  ProgramState state(platform, dir.path());
  state.console.enterGraphicsMode();
  state.files.replacementSettings().lock_wait = std::chrono::milliseconds(200);
  state.description = "Uusi";
  state.times = {1, 2, 3, 4, 25};
  ::testing::internal::CaptureStderr();
  saveResult(state);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("locked"), std::string::npos);
  EXPECT_EQ(withoutLeadingBlanks(trimmedRow(state.console.framebuffer(), 16)), kNotSaved);
  EXPECT_EQ(dir.read(kResults), kA + "\r\n");
  EXPECT_EQ(dir.read(kTemporary), "toisen tallennus kesken");
  ::close(other);
}

}  // namespace
}  // namespace nopeustesti::testing
