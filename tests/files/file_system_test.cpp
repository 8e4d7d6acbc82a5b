/*
 * Checks the thin layer over the system's files on real files in a temporary folder: who owns a
 * handle, how reads move the position, what a file's status tells, and how opens and closes report
 * errors. Each test lays out its files through TempDir, works on them through FileHandle and the
 * free functions, and then compares bytes, counts or errno. Ownership is checked from outside the
 * class, by asking the system whether the bare descriptor or handle is still open.
 */
#include "files/file_system.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace nopeustesti {
namespace {

// Whether the number is an open descriptor of this process.
bool isOpen(FileHandle::Native native) {
#ifdef _WIN32
  DWORD flags = 0;
  return GetHandleInformation(reinterpret_cast<HANDLE>(native), &flags) != 0;
#else
  // F_GETFD changes nothing and fails for a number that is not open, which makes it a question
  // without side effects.
  return ::fcntl(static_cast<int>(native), F_GETFD) != -1;
#endif
}

void closeNative(FileHandle::Native native) {
#ifdef _WIN32
  CloseHandle(reinterpret_cast<HANDLE>(native));
#else
  ::close(static_cast<int>(native));
#endif
}

// Four bytes a time, so that a longer text takes several reads: ten bytes come as 4, 4 and 2, and
// the 0 after them ends the loop. A negative count, an error, ends it as well.
std::string readAll(const FileHandle& file) {
  std::string text;
  char chunk[4];
  for (std::ptrdiff_t count; (count = readSome(file, chunk, sizeof chunk)) > 0;) {
    text.append(chunk, static_cast<std::size_t>(count));
  }
  return text;
}

TEST(FileHandle, ClosesWhatItOwnsOnceAndNothingItGaveUp) {
  testing::TempDir dir;
  dir.write("a.dat", "a");
  FileHandle::Native given_up = FileHandle::kNone;
  FileHandle::Native moved = FileHandle::kNone;
  {
    FileHandle first = openToRead(dir.file("a.dat"));
    ASSERT_TRUE(first.valid());
    // After release the number belongs to the test, and no destructor closes it; hence closeNative
    // at the end.
    given_up = first.release();
    EXPECT_FALSE(first.valid());

    FileHandle second = openToRead(dir.file("a.dat"));
    moved = second.native();
    FileHandle owner = std::move(second);
    EXPECT_FALSE(second.valid());
    EXPECT_EQ(owner.native(), moved);
    // A handle moved onto another closes the file that one held.
    FileHandle replaced = openToRead(dir.file("a.dat"));
    const FileHandle::Native dropped = replaced.native();
    // The assignment closes the file that replaced held and takes over the other. The closed
    // number is checked at once, since a later open could be given the same number again.
    replaced = std::move(owner);
    EXPECT_FALSE(isOpen(dropped));
    EXPECT_TRUE(isOpen(moved));
  }
  // The block destroyed the last owner, so the moved file is closed now, while the one given up is
  // still open.
  EXPECT_FALSE(isOpen(moved));
  EXPECT_TRUE(isOpen(given_up));
  closeNative(given_up);
}

// A failure is told after its files are closed: the close must not put its own error in place
// of the one that caused the failure.
TEST(FileHandle, AFailingCloseKeepsTheErrorThatCameBefore) {
  // 1048576, far above the numbers a test process has open; the assertion makes sure. Its close
  // fails, and errno has to stay ENOSPC all the same.
  const int not_open = 1 << 20;
  ASSERT_FALSE(isOpen(not_open));
  errno = ENOSPC;
  { const FileHandle bogus(not_open); }
  EXPECT_EQ(errno, ENOSPC);
}

TEST(FileSystem, ReadsFromTheStartAndFromAnOffsetWithoutMovingThePosition) {
  testing::TempDir dir;
  dir.write("a.dat", "abcdefghij");
  const FileHandle file = openToRead(dir.file("a.dat"));
  ASSERT_TRUE(file.valid());
  char bytes[4] = {};
  // Three bytes from offset 7 of ten are the last three. The position is still 0 after it, which
  // is why readAll below gets the whole text.
  ASSERT_EQ(readAt(file, bytes, 3, 7), 3);
  EXPECT_EQ(std::string(bytes, 3), "hij");
  EXPECT_EQ(readAt(file, bytes, 3, 10), 0);  // at the end
  EXPECT_EQ(readAll(file), "abcdefghij");
  EXPECT_EQ(readSome(file, bytes, sizeof bytes), 0);
}

TEST(FileSystem, TellsARegularFileAndItsSizeFromAFolder) {
  testing::TempDir dir;
  dir.write("a.dat", std::string(5000, 'x'));
  std::filesystem::create_directory(dir.file("kansio"));
  const FileHandle file = openToRead(dir.file("a.dat"));
  const std::optional<FileStatus> of_file = statusOf(file);
  ASSERT_TRUE(of_file);
  EXPECT_TRUE(of_file->regular);
  EXPECT_EQ(of_file->size, 5000u);
  const FileHandle folder = openToRead(dir.file("kansio"));
  // A folder opens for reading like a file; only its status tells them apart.
  ASSERT_TRUE(folder.valid());
  const std::optional<FileStatus> of_folder = statusOf(folder);
  ASSERT_TRUE(of_folder);
  EXPECT_FALSE(of_folder->regular);
}

TEST(FileSystem, AFileOpenedToWriteIsEmptiedWrittenAndClosedWithNoError) {
  testing::TempDir dir;
  // Longer than the six bytes written later, so a file that was not emptied would show the rest of
  // the old text.
  dir.write("a.dat", "an old text, longer than the new one");
  FileHandle file = openToWrite(dir.file("a.dat"));
  ASSERT_TRUE(file.valid());
  ASSERT_EQ(makeWaiting(file), 0);
  EXPECT_EQ(writeAll(file, "uusi\r\n", 6), 0);
  EXPECT_EQ(syncToDisk(file), 0);
  EXPECT_EQ(closeReporting(std::move(file)), 0);
  EXPECT_EQ(dir.read("a.dat"), "uusi\r\n");
  // A name never opened before is made.
  EXPECT_EQ(closeReporting(openToWrite(dir.file("new.dat"))), 0);
  EXPECT_EQ(dir.read("new.dat"), "");
}

// A link planted at the name must not lead the write to another file.
TEST(FileSystem, AWriteNeverGoesThroughALinkAtTheName) {
#ifdef _WIN32
  GTEST_SKIP() << "symbolic links need a privilege on Windows; file_layer_windows_test.cpp "
                  "checks the Windows form's refusal of reparse points";
#endif
  testing::TempDir dir;
  dir.write("other.dat", "not ours");
  std::filesystem::create_symlink(dir.file("other.dat"), dir.file("a.dat"));
  // Cleared first, so that the check below cannot pass on an error some earlier call left behind.
  errno = 0;
  const FileHandle file = openToWrite(dir.file("a.dat"));
  EXPECT_FALSE(file.valid());
  EXPECT_NE(errno, 0);
  EXPECT_EQ(dir.read("other.dat"), "not ours");
}

TEST(FileSystem, AFailedOpenToReadLeavesItsErrorInErrno) {
  testing::TempDir dir;
  errno = 0;
  const FileHandle file = openToRead(dir.file("missing.dat"));
  EXPECT_FALSE(file.valid());
  EXPECT_EQ(errno, ENOENT);
}

}  // namespace
}  // namespace nopeustesti
