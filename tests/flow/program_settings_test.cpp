// What the options set in the window's program, and a close of the window while a save waits
// for another save to finish with the results file.
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "console/keys.h"
#include "files/file_replacement.h"
#include "platform/headless/headless_platform.h"
#include "program.h"
#include "support/expected_screens.h"
#include "support/held_lock.h"
#include "support/results_file.h"
#include "support/screen_reader.h"
#include "support/temp_dir.h"

namespace nopeustesti::testing {
namespace {

using namespace std::chrono_literals;

ReplacementSettings& replacementOf(Program& program) {
  return program.state().files.replacementSettings();
}

TEST(ProgramSettings, WithoutOptionsTheSaveKeepsItsOwnWait) {
  HeadlessPlatform platform;
  Program program(platform);
  EXPECT_EQ(replacementOf(program).lock_wait, ReplacementSettings{}.lock_wait);
}

TEST(ProgramSettings, TheLockWaitIsTheOnesGiven) {
  HeadlessPlatform platform;
  Program program(platform, ProgramSettings{".", 250ms, ""});
  EXPECT_EQ(replacementOf(program).lock_wait, 250ms);
}

TEST(ProgramSettings, ASaveStopsWaitingOnceTheUserAsksToEnd) {
  HeadlessPlatform platform;
  Program program(platform);
  const auto& abandoned = replacementOf(program).wait_abandoned;
  ASSERT_TRUE(abandoned);
  EXPECT_FALSE(abandoned());
  platform.requestQuit();
  EXPECT_TRUE(abandoned());
}

// The user closes the window when the program is asked whether to end outside a key poll: only
// a save waiting for the lock asks so, between its tries.
class ClosedWhileNotReadingKeys : public HeadlessPlatform {
 public:
  using HeadlessPlatform::HeadlessPlatform;

  std::string nextKey() override {
    key_read_ = true;
    return HeadlessPlatform::nextKey();
  }
  bool quitRequested() const override {
    if (!key_read_) closed_ = true;
    key_read_ = false;
    return closed_;
  }
  bool closed() const { return closed_; }

 private:
  mutable bool key_read_ = false;
  mutable bool closed_ = false;
};

TEST(CloseDuringTheLockWait, EndsTheProgramAtOnceWithNothingSaved) {
  TempDir dir;
  const std::string results = resultsFileBytes(koneRecords(3));
  dir.write("vekaro42.dat", results);
  const HeldLock other_save(dir.file("vekaro42.dat"));
  ASSERT_TRUE(other_save.held());

  // Run, save, describe, Enter: the save starts and finds the file locked. The window's own
  // wait is kept, so a close that did not end the wait would leave the program waiting out
  // its ten seconds and then for a key the script does not have.
  ClosedWhileNotReadingKeys platform({kEnter, kUntilIdle, "k", "A", kEnter});
  Program program(platform, dir.path());
  int status = -1;
  ASSERT_NO_THROW(status = program.run()) << "the program waited for a key after the save";
  EXPECT_TRUE(platform.closed());
  EXPECT_EQ(status, 0);
  EXPECT_EQ(readText(program.state().console.framebuffer(), 16, 15,
                     static_cast<int>(kNotSavedMessage.size())),
            kNotSavedMessage);
  EXPECT_EQ(dir.read("vekaro42.dat"), results);
  EXPECT_FALSE(dir.exists("valiaik.tmp"));
}

// A failed save in the window names the results file in the folder as the user gave it, with
// the file a link leads to, and the reason.
TEST(SaveFailureInTheWindow, NamesTheFileAsTheUserGaveItAndWhy) {
#ifdef _WIN32
  GTEST_SKIP() << "symbolic links need a privilege on Windows";
#else
  TempDir dir;
  dir.write("jaettu.dat", resultsFileBytes(koneRecords(1)));
  ASSERT_EQ(::symlink("jaettu.dat", dir.file("vekaro42.dat").c_str()), 0);
  const HeldLock other_save(dir.file("jaettu.dat"));
  ASSERT_TRUE(other_save.held());

  // Run, save as "A", the key after the failure lines, then Esc twice in the restart menu.
  HeadlessPlatform platform({kEnter, kUntilIdle, "k", "A", kEnter, kUntilIdle, "x", kEsc, kEsc});
  Program program(platform, ProgramSettings{dir.path(), 50ms, "/mnt/jaettu"});
  ::testing::internal::CaptureStderr();
  int status = -1;
  EXPECT_NO_THROW(status = program.run());
  const std::string told = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(told,
            "nopeustesti: the results file stayed locked by another save; try again\n"
            "nopeustesti: the result was not saved into /mnt/jaettu/vekaro42.dat (a link to "
            "/mnt/jaettu/jaettu.dat): file locked by another save\n");
#endif
}

}  // namespace
}  // namespace nopeustesti::testing
