// What the window must still do while the program is busy on its own thread: take keys and the
// close request during a run, and the close request during a save.

#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "e2e/program_in_xvfb.h"
#include "support/expected_screens.h"
#include "support/results_file.h"
#include "support/screen_reader.h"

namespace nopeustesti::e2e {
namespace {

using testing::trimmedRow;

// A run takes a fraction of a second alone, but many seconds under AddressSanitizer on a
// machine busy with other tests.
constexpr auto kRunTimeout = 90s;
constexpr auto kScreenTimeout = 20s;
constexpr auto kExitTimeout = 30s;

std::string welcomeProblem(const Framebuffer& fb) {
  return textMismatch(fb, 3, 15, testing::kWelcomeGreeting, 10);
}

std::string resultsProblem(const Framebuffer& fb) {
  return textMismatch(fb, 1, 1, testing::kResultsTitle, 10);
}

std::string tableProblem(const Framebuffer& fb) {
  return textMismatch(fb, 1, 1, testing::kTableTitle, 10);
}

// The phase a capture shows in its heading ("Vaihe n/4:"), 0 for another screen.
int phaseShown(const ScreenCapture& shot) {
  if (!shot.error.empty()) return 0;
  const std::string heading = trimmedRow(shot.screen, 1);
  if (heading.size() != 10 || !heading.starts_with("Vaihe ") || !heading.ends_with("/4:")) return 0;
  return heading[6] >= '1' && heading[6] <= '4' ? heading[6] - '0' : 0;
}

class WorkInProgressE2eTest : public E2eTest {
 protected:
  // Starts a run and stops the program as soon as its window shows a phase screen; then, with
  // the program still stopped, does what the test wants done during the run. Returns the phase
  // that was shown.
  int duringTheRun(const std::function<void()>& act) {
    app().waitForScreen("welcome", welcomeProblem);
    app().x().pressKey("Return");
    int phase = 0;
    const ScreenCapture caught = app().captureInSlices(
        [&](const ScreenCapture& shot) {
          phase = phaseShown(shot);
          if (phase == 0) return false;
          app().saveCapture("phase-" + std::to_string(phase), shot);
          act();
          return true;
        },
        kRunTimeout);
    // The slices start within milliseconds of the Enter, and phase 1 alone takes most of the
    // run: a frame of it is on the window long before the run ends.
    EXPECT_EQ(phase, 1) << "the first capture of the run showed: " << trimmedRow(caught.screen, 1);
    return phase;
  }

  void expectCleanExit() {
    const auto status = app().waitForExit(kExitTimeout);
    ASSERT_TRUE(status.has_value()) << "the program did not end";
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(app().programStderr(), "");
  }
};

TEST_F(WorkInProgressE2eTest, EscPressedDuringARunAbandonsIt) {
  duringTheRun([&] { app().x().pressKey("Escape"); });
  app().waitForScreen("table", tableProblem, kRunTimeout);
  EXPECT_FALSE(std::filesystem::exists(app().workingDirectory() + "/vekaro42.dat"));
}

TEST_F(WorkInProgressE2eTest, ClosingTheWindowDuringARunEndsTheProgram) {
  duringTheRun([&] { app().x().requestClose(app().window()); });
  expectCleanExit();
  EXPECT_FALSE(std::filesystem::exists(app().workingDirectory() + "/vekaro42.dat"));
}

class SaveInProgressE2eTest : public WorkInProgressE2eTest {
 protected:
  bool startInSetUp() const override { return false; }
};

// A results file long enough for its save to take a while; the close comes while the
// temporary copy is being written. The save goes on to its end, and the program then ends.
TEST_F(SaveInProgressE2eTest, ClosingTheWindowDuringASaveEndsTheProgramAfterTheSave) {
  constexpr int kRecords = 100'000;
  ASSERT_NO_FATAL_FAILURE(start({}, {{"vekaro42.dat", testing::numberedRecords(1, kRecords) +
                                                          std::string{testing::kEndMarker}}}));
  app().waitForScreen("welcome", welcomeProblem);
  app().x().pressKey("Return");
  app().waitForScreen("results", resultsProblem, kRunTimeout);
  app().x().typeText("kKone");
  app().waitForScreen(
      "entry", [](const Framebuffer& fb) { return textMismatch(fb, 14, 10, "Kone", 14); },
      kScreenTimeout);

  const std::string temporary = app().workingDirectory() + "/valiaik.tmp";
  app().x().pressKey("Return");
  bool closed_during_the_save = false;
  const auto deadline = std::chrono::steady_clock::now() + kRunTimeout;
  while (app().program().running() && std::chrono::steady_clock::now() < deadline) {
    if (std::filesystem::exists(temporary)) {
      app().x().requestClose(app().window());
      closed_during_the_save = true;
      break;
    }
    std::this_thread::sleep_for(100us);
  }
  ASSERT_TRUE(closed_during_the_save) << "the save's temporary file never appeared";
  expectCleanExit();

  const testing::ReadBack saved = testing::readBack(app().workingDirectory());
  EXPECT_EQ(saved.failure, "");
  EXPECT_TRUE(saved.endMarkerFound);
  ASSERT_EQ(saved.descriptions.size(), static_cast<std::size_t>(kRecords + 1));
  EXPECT_EQ(saved.descriptions.front(), "Kone");
  EXPECT_FALSE(std::filesystem::exists(temporary));
}

}  // namespace
}  // namespace nopeustesti::e2e
