// The file layer's Windows form: wide paths, bytes as they are, the errors' kinds, and the
// rewrite of the results file with its lock file.
#include <windows.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "files/file_replacement.h"
#include "files/file_system.h"
#include "files/files.h"
#include "files/system_errors.h"
#include "files/test_folder_windows.h"
#include "files/windows/win32.h"
#include "run_data/record_save.h"
#include "run_data/result_record.h"

namespace nopeustesti::testing {
namespace {

// The result of widePath is dereferenced unchecked, so this is only for paths known to be valid
// UTF-8. The test of a bad name therefore hands its bytes to openToWrite directly.
std::wstring wide(const std::string& utf8) {
  return *widePath(utf8);
}

// A Win32 error code and the failure kind it must end up as.
struct ErrorCase {
  DWORD error;
  FailureKind kind;
};

class WindowsErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(WindowsErrors, TellTheSameKindsAsTheErrorNumbersOfOtherSystems) {
  // The code passes through two steps, first to an errno-style number and then to a kind. A
  // sharing violation, for one, has to come out as AccessRefused however the number between them
  // is chosen.
  EXPECT_EQ(failureKindOf(errorNumberOf(GetParam().error)), GetParam().kind);
}

// Several codes may share a kind, but each code can stand here only once: the test's name is made
// from the number, and GoogleTest does not accept two tests of one name in a suite.
INSTANTIATE_TEST_SUITE_P(
    Table, WindowsErrors,
    ::testing::Values(ErrorCase{ERROR_FILE_NOT_FOUND, FailureKind::FileNotFound},
                      ErrorCase{ERROR_PATH_NOT_FOUND, FailureKind::PathNotFound},
                      ErrorCase{ERROR_BAD_NETPATH, FailureKind::PathNotFound},
                      ErrorCase{ERROR_ACCESS_DENIED, FailureKind::AccessRefused},
                      ErrorCase{ERROR_SHARING_VIOLATION, FailureKind::AccessRefused},
                      ErrorCase{ERROR_CANT_RESOLVE_FILENAME, FailureKind::AccessRefused},
                      ErrorCase{ERROR_WRITE_PROTECT, FailureKind::ReadOnlyFileSystem},
                      ErrorCase{ERROR_DISK_FULL, FailureKind::DiskFull},
                      ErrorCase{ERROR_HANDLE_DISK_FULL, FailureKind::DiskFull},
                      ErrorCase{1295 /* ERROR_DISK_QUOTA_EXCEEDED */, FailureKind::QuotaExceeded},
                      ErrorCase{ERROR_FILE_TOO_LARGE, FailureKind::FileSizeLimit},
                      ErrorCase{ERROR_TOO_MANY_OPEN_FILES, FailureKind::TooManyFiles},
                      ErrorCase{ERROR_FILENAME_EXCED_RANGE, FailureKind::BadFileName},
                      ErrorCase{ERROR_INVALID_NAME, FailureKind::BadFileName},
                      ErrorCase{ERROR_NOT_SAME_DEVICE, FailureKind::RenameAcrossDrives},
                      ErrorCase{ERROR_FILE_EXISTS, FailureKind::NameExists},
                      ErrorCase{ERROR_ALREADY_EXISTS, FailureKind::NameExists},
                      ErrorCase{ERROR_DIR_NOT_EMPTY, FailureKind::NameExists},
                      ErrorCase{ERROR_NOT_READY, FailureKind::DiskNotReady},
                      ErrorCase{ERROR_NETNAME_DELETED, FailureKind::DiskNotReady},
                      ErrorCase{ERROR_CRC, FailureKind::DeviceError}),
    [](const auto& info) { return "error" + std::to_string(info.param.error); });

// A path and the folder expected for it, both compared as text with no look at the disk.
struct FolderCase {
  const char* path;
  const char* folder;
};

class FolderParts : public ::testing::TestWithParam<FolderCase> {};

TEST_P(FolderParts, KeepDrivesAndSharesWhole) {
  EXPECT_EQ(folderPartOf(GetParam().path), GetParam().folder);
}

// A separator is dropped unless it is what makes the folder a root. C:\x\c.dat gives C:\x, but
// C:\c.dat keeps its backslash, because C: alone means the current folder of that drive, which is
// just what C:c.dat asks for. A share keeps its trailing backslash in the same way, and a bare
// name gives a dot. The tests are numbered by index, as paths hold characters a test name may not
// have.
INSTANTIATE_TEST_SUITE_P(
    Table, FolderParts,
    ::testing::Values(FolderCase{"vekaro42.dat", "."}, FolderCase{"a/b/c.dat", "a/b"},
                      FolderCase{"a\\b\\c.dat", "a\\b"}, FolderCase{"dir\\\\c.dat", "dir"},
                      FolderCase{"C:\\x\\c.dat", "C:\\x"}, FolderCase{"C:\\c.dat", "C:\\"},
                      FolderCase{"C:c.dat", "C:"}, FolderCase{"\\c.dat", "\\"},
                      FolderCase{"\\\\server\\share\\c.dat", "\\\\server\\share\\"},
                      FolderCase{"\\\\server\\share\\x\\c.dat", "\\\\server\\share\\x"},
                      FolderCase{"\\\\?\\C:\\x\\c.dat", "\\\\?\\C:\\x"},
                      FolderCase{"\\\\?\\C:\\c.dat", "\\\\?\\C:\\"}),
    [](const auto& info) { return "path" + std::to_string(info.index); });

TEST(WidePaths, ANameBeyondAsciiIsTheFileOfThatName) {
  const TestFolder folder;
  // Two-byte and three-byte UTF-8 sequences and blanks in one name. Were the bytes taken for a
  // code page's characters, the folder would list another name than this one.
  const std::string name = "M\xC3\xA4kinen \xC3\x85\xC3\x84\xC3\x96 \xE2\x82\xAC.dat";
  FileHandle file = openToWrite(folder.file(name));
  ASSERT_TRUE(file.valid());
  ASSERT_EQ(writeAll(file, "x", 1), 0);
  // The handle is moved in, so the file is closed before it is read back, and a failure of the
  // close comes back as a number instead of being lost in a destructor.
  ASSERT_EQ(closeReporting(std::move(file)), 0);
  EXPECT_EQ(folder.names(), std::vector<std::string>{name});
  EXPECT_EQ(bytesOf(folder.file(name)), "x");
}

TEST(WidePaths, BytesThatAreNoUtf8AreABadName) {
  const TestFolder folder;
  // The hexadecimal escape ends after FF, since n is no hexadecimal digit. FF occurs nowhere in
  // valid UTF-8, so the name cannot be converted and the open must fail before any file is made.
  const FileHandle file = openToWrite(folder.file("bad\xFFname.dat"));
  EXPECT_FALSE(file.valid());
  EXPECT_EQ(failureKindOf(errno), FailureKind::BadFileName);
}

TEST(WidePaths, APathBeyondTheOldLimitOfTwoHundredSixtyIsWritten) {
  const TestFolder folder;
  std::string path = folder.path();
  // Six levels of 51 characters each add 306, which passes MAX_PATH (260) wherever the test folder
  // lies. They are made one by one because CreateDirectoryW creates only the last part of a path.
  for (int i = 0; i < 6; ++i) {
    path += "\\" + std::string(50, static_cast<char>('a' + i));
    ASSERT_TRUE(CreateDirectoryW(wide(path).c_str(), nullptr));
  }
  path += "\\vekaro42.dat";
  ASSERT_GT(path.size(), std::size_t{MAX_PATH});
  FileHandle file = openToWrite(path);
  ASSERT_TRUE(file.valid()) << errno;
  EXPECT_EQ(closeReporting(std::move(file)), 0);
  EXPECT_TRUE(openToRead(path).valid());
  // Taken down here, deepest first, since the folder's own removal knows no such paths.
  EXPECT_TRUE(DeleteFileW(wide(path).c_str()));
  // Each round first cuts the last part off: the first one turns the file's path into the deepest
  // folder, the sixth arrives at the outermost of the six. The test folder itself is left to its
  // own object.
  for (int i = 0; i < 6; ++i) {
    path = folderPartOf(path);
    EXPECT_TRUE(RemoveDirectoryW(wide(path).c_str()));
  }
}

TEST(Bytes, AreWrittenAndReadAsTheyAreWithoutLineEndTranslation) {
  const TestFolder folder;
  // Nine bytes that a text mode would change: a lone line feed would gain a carriage return when
  // written, and byte 26 would end the text when read.
  const std::string bytes = "a\r\nb\nc\x1a\rd";
  {
    FileHandle file = openToWrite(folder.file("raw.dat"));
    ASSERT_EQ(writeAll(file, bytes.data(), bytes.size()), 0);
  }
  EXPECT_EQ(bytesOf(folder.file("raw.dat")), bytes);
  const FileHandle file = openToRead(folder.file("raw.dat"));
  // Larger than the nine bytes, so that the count returned shows where the file ends and not where
  // the buffer does.
  char back[32] = {};
  EXPECT_EQ(readSome(file, back, sizeof back), static_cast<std::ptrdiff_t>(bytes.size()));
  EXPECT_EQ(std::string(back, bytes.size()), bytes);
  EXPECT_EQ(statusOf(file)->size, bytes.size());
}

TEST(Bytes, ALineEndsInOneCarriageReturnAndOneLineFeed) {
  const TestFolder folder;
  {
    // The block ends the channels' life before the file is looked at; their destructor writes out
    // the lines still held.
    FileChannels files(folder.path());
    files.openFile("lines.dat", kWriteChannel, FileMode::Output);
    files.writeLine(kWriteChannel, "eka");
    files.writeLine(kWriteChannel, 2.5f);
  }
  // A number is written with a blank on each side, text just as it is.
  EXPECT_EQ(bytesOf(folder.file("lines.dat")), "eka\r\n 2.5 \r\n");
}

TEST(Bytes, AReadAtAnOffsetLeavesTheNextReadWhereItWas) {
  const TestFolder folder;
  writeBytes(folder.file("digits.dat"), "0123456789");
  const FileHandle file = openToRead(folder.file("digits.dat"));
  char part[3] = {};
  ASSERT_EQ(readSome(file, part, 3), 3);
  EXPECT_EQ(std::string(part, 3), "012");
  // Two bytes from offset 7 are "78". A read at an offset through an ordinary Windows handle can
  // move the file position as well, so the sequential read below must still go on from 3 and give
  // "345".
  ASSERT_EQ(readAt(file, part, 2, 7), 2);
  EXPECT_EQ(std::string(part, 2), "78");
  // Offset 10 is the size of the file: reading there is the end, a count of 0, and not an error.
  EXPECT_EQ(readAt(file, part, 3, 10), 0);
  ASSERT_EQ(readSome(file, part, 3), 3);
  EXPECT_EQ(std::string(part, 3), "345");
}

TEST(Opens, AFolderIsNoRegularFileAndNulIsNoFileAtAll) {
  const TestFolder folder;
  // Opening a folder succeeds, so a caller has to ask statusOf before it takes the handle for a
  // file's.
  const FileHandle as_folder = openToRead(folder.path());
  ASSERT_TRUE(as_folder.valid());
  EXPECT_FALSE(statusOf(as_folder)->regular);
  const FileHandle nul = openToWrite("NUL");
  ASSERT_TRUE(nul.valid());
  EXPECT_FALSE(statusOf(nul)->regular);
  // NUL takes writes but has no disk behind it, and the sync says so with EINVAL instead of
  // reporting success.
  EXPECT_EQ(syncToDisk(nul), EINVAL);
}

// Just the description and the last number differ between records; the order in the file follows
// that last number.
ResultRecord recordOf(const std::string& description, float total) {
  return {description, {{1, 2, 3, 4, total}}};
}

std::vector<std::string> descriptionsIn(const std::string& folder) {
  std::vector<std::string> found;
  FileChannels files(folder);
  files.openFile(kResultsFileName, kReadChannel, FileMode::Input);
  try {
    // The loop has no other end than the Failure that readRecord throws when no record is left.
    // Any other Failure ends it too, so a damaged file shows up as a list that is too short. A
    // file that cannot be opened throws on to the test, as the open stands outside the try.
    for (;;) found.push_back(readRecord(files, kReadChannel).description);
  } catch (const Failure&) {
  }
  return found;
}

class WindowsSave : public ::testing::Test {
 protected:
  SaveReport save(const std::string& description, float total) {
    return saveRecord(files, recordOf(description, total));
  }
  std::string resultsPath() const { return folder.file(std::string(kResultsFileName)); }

  // The folder comes first, since the channels take its path, and members are destroyed in
  // reverse: the channels let go of their files before the folder is removed, which Windows would
  // refuse for files still open.
  TestFolder folder;
  FileChannels files{folder.path()};
};

TEST_F(WindowsSave, KeepsTheRecordsInOrderAndLeavesOnlyTheHiddenLockFile) {
  ASSERT_TRUE(save("Toinen", 20).saved);
  ASSERT_TRUE(save("Eka", 10).saved);
  ASSERT_TRUE(save("Kolmas", 30).saved);
  // Saved as 20, 10, 30 and read back as 10, 20, 30: each save puts its record in its place among
  // the earlier ones instead of at the end.
  EXPECT_EQ(descriptionsIn(folder.path()), (std::vector<std::string>{"Eka", "Toinen", "Kolmas"}));
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"valiaik.lck", "vekaro42.dat"}));
  const DWORD attributes = GetFileAttributesW(wide(folder.file("valiaik.lck")).c_str());
  // GetFileAttributesW answers a missing file with all bits set, the hidden one among them, so
  // this line proves something only together with the list of names above.
  EXPECT_NE(attributes & FILE_ATTRIBUTE_HIDDEN, 0u);
}

TEST_F(WindowsSave, AnotherRewriteWaitsForTheLockAndGivesUpAtItsEnd) {
  ASSERT_TRUE(save("Eka", 10).saved);
  ReplacementSettings settings;
  // Holds the lock to the end of the test, so the second rewrite below meets it however long it
  // tries.
  const FileReplacement holding(folder.path(), kResultsFileName, kTemporaryFileName, settings);
  // Changed once the first lock is taken, so that the second try gives up after a tenth of a
  // second.
  settings.lock_wait = std::chrono::milliseconds(100);
  try {
    const FileReplacement waiting(folder.path(), kResultsFileName, kTemporaryFileName, settings);
    ADD_FAILURE() << "the second rewrite got the lock";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.kind(), FailureKind::FileLocked);
  }
  // A lock of Windows keeps everyone from the range it covers: the results file is not locked,
  // so that it reads as ever while a save runs.
  const FileHandle reader = openToRead(resultsPath());
  char first[3] = {};
  EXPECT_EQ(readSome(reader, first, 3), 3);
  EXPECT_EQ(std::string(first, 3), "Eka");
}

TEST_F(WindowsSave, ASaveThatDoesNotHappenLeavesNoFileItMade) {
  // Stops the save at its last step, when the new contents are ready but not yet in place. There
  // was no results file before, so none may be there afterwards, and the temporary file has to be
  // gone; the lock file alone may stay.
  files.replacementSettings().before_rename = [] { throw Failure(FailureKind::DeviceError); };
  EXPECT_FALSE(save("Eka", 10).saved);
  EXPECT_EQ(folder.names(), std::vector<std::string>{"valiaik.lck"});
}

TEST_F(WindowsSave, ATemporaryFileLeftByACrashGoes) {
  // The name of the save's own temporary file, with contents that are no record: they must neither
  // stop the save nor get into its result.
  writeBytes(folder.file("valiaik.tmp"), "puolikas tallennus");
  ASSERT_TRUE(save("Eka", 10).saved);
  EXPECT_EQ(descriptionsIn(folder.path()), std::vector<std::string>{"Eka"});
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"valiaik.lck", "vekaro42.dat"}));
}

TEST_F(WindowsSave, ARefusedFileIsLeftAsItWas) {
  ASSERT_TRUE(save("Eka", 10).saved);
  const std::string before = bytesOf(resultsPath());
  // Read-only on purpose, and a file with a second name, which a rename would part from it.
  ASSERT_TRUE(SetFileAttributesW(wide(resultsPath()).c_str(), FILE_ATTRIBUTE_READONLY));
  SaveReport refused = save("Toinen", 20);
  EXPECT_FALSE(refused.saved);
  EXPECT_EQ(refused.failure, failureReason(Failure(FailureKind::AccessRefused)));
  // Takes the first obstacle away, so that the second refusal can have no other cause than the
  // hard link.
  ASSERT_TRUE(SetFileAttributesW(wide(resultsPath()).c_str(), FILE_ATTRIBUTE_NORMAL));
  // Not every file system has hard links; where the call fails, this half is left out and the
  // read-only half still counts.
  if (CreateHardLinkW(wide(folder.file("toinen nimi.dat")).c_str(), wide(resultsPath()).c_str(),
                      nullptr)) {
    refused = save("Toinen", 20);
    EXPECT_FALSE(refused.saved);
    EXPECT_EQ(refused.failure, failureReason(Failure(FailureKind::HardLinked)));
  }
  EXPECT_EQ(bytesOf(resultsPath()), before);
}

TEST_F(WindowsSave, ThroughASymbolicLinkTheLinkStaysAndItsTargetIsReplaced) {
  const TestFolder elsewhere;
  const std::string target = elsewhere.file("tulokset.dat");
  // The target exists but holds no records, so the save has just its own to write.
  writeBytes(target, "");
  constexpr DWORD kUnprivileged = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
  // Wine 8 answers the call but makes no link.
  if (!CreateSymbolicLinkW(wide(resultsPath()).c_str(), wide(target).c_str(), kUnprivileged) ||
      GetFileAttributesW(wide(resultsPath()).c_str()) == INVALID_FILE_ATTRIBUTES) {
    GTEST_SKIP() << "no symbolic links here";
  }
  const SaveReport report = save("Eka", 10);
  ASSERT_TRUE(report.saved) << report.failure;
  EXPECT_EQ(report.target_path, target);
  EXPECT_EQ(descriptionsIn(elsewhere.path()), std::vector<std::string>{"Eka"});
  // The lock file lies beside the target and not beside the link, so saves that reach the file by
  // different ways meet at one lock.
  EXPECT_EQ(elsewhere.names(), (std::vector<std::string>{"tulokset.dat", "valiaik.lck"}));
  // Opened as the link itself and not as what it points to; a save that had renamed over the link
  // would leave an ordinary file here.
  const FileHandle link =
      openPath(wide(resultsPath()), FILE_READ_ATTRIBUTES, OPEN_EXISTING, AtLink::Open);
  EXPECT_TRUE(isLink(handleOf(link)));
}

// A reader of another program holding the file open at the moment of the rename: the rename of
// Windows 10 replaces the file under it, the classic one waits for it; either way the file is
// whole, and once the reader is gone the next save goes through.
TEST_F(WindowsSave, AReaderHoldingTheFileNeverTearsIt) {
  ASSERT_TRUE(save("Eka", 10).saved);
  const std::string before = bytesOf(resultsPath());
  // Declared outside the hook, so that the handle opened there stays open through the rename.
  FileHandle reader;
  files.replacementSettings().lock_wait = std::chrono::milliseconds(200);
  files.replacementSettings().before_rename = [&] { reader = openToRead(resultsPath()); };
  const SaveReport held = save("Toinen", 20);
  // The hook must go before the next save, or that save would open a reader of its own and meet
  // the same obstacle.
  files.replacementSettings().before_rename = nullptr;
  reader.reset();
  // Both outcomes are right, but nothing between them: either both records are there, or the old
  // bytes are unchanged and the reason is AccessRefused.
  if (held.saved) {
    EXPECT_EQ(descriptionsIn(folder.path()), (std::vector<std::string>{"Eka", "Toinen"}));
  } else {
    EXPECT_EQ(held.failure, failureReason(Failure(FailureKind::AccessRefused)));
    EXPECT_EQ(bytesOf(resultsPath()), before);
    ASSERT_TRUE(save("Toinen", 20).saved);
  }
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"valiaik.lck", "vekaro42.dat"}));
}

}  // namespace
}  // namespace nopeustesti::testing
