// Thousands of random keys, text and special, from program start: the program never crashes or
// hangs, every frame it shows is one of its screens, and the results file stays well formed.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "files/files.h"
#include "run_data/result_record.h"
#include "support/expected_screens.h"
#include "support/program_run.h"
#include "support/screen_reader.h"

namespace nopeustesti::testing {
namespace {

std::vector<std::string> randomKeys(unsigned seed, int count) {
  // The generator's raw output is taken with %, not through a standard distribution, so a seed
  // gives the same keys with any standard library and a failing seed can be run again.
  std::mt19937 random(seed);
  std::vector<std::string> keys;
  for (int n = 0; n < count; ++n) {
    switch (random() % 8) {
      case 0:
        // Two characters, the first a zero byte; the braces keep it, where a string literal would
        // end at it.
        keys.push_back(std::string{'\0', static_cast<char>(random() % 256)});
        break;
      case 1:
        keys.push_back(random() % 2 ? kUp : kDown);
        break;
      case 2:
        keys.push_back(random() % 4 == 0 ? kEsc : kEnter);
        break;
      case 3:
        keys.push_back(kBackspace);
        break;
      case 4:
        keys.push_back(std::string(1, "12345kKeE"[random() % 9]));
        break;
      case 5:
        keys.push_back(kUntilIdle);
        break;  // let the screen come up first
      default:
        // 1 + (0 to 254) gives 1 to 255, so this case never yields a lone zero byte.
        keys.push_back(std::string(1, static_cast<char>(1 + random() % 255)));
        break;
    }
  }
  return keys;
}

bool isKnownScreen(const Framebuffer& fb) {
  // The welcome screen leaves row 1 empty and is told by row 3; the others are told by their first
  // row.
  const std::string first = trimmedRow(fb, 1);
  if (first.empty()) return readText(fb, 3, 15, 11) == "Tervetuloa ";  // the welcome screen
  static const std::set<std::string_view> known{kPhaseHeadings[0], kPhaseHeadings[1],
                                                kPhaseHeadings[2], kPhaseHeadings[3],
                                                kResultsTitle,     kTableTitle};
  return known.contains(first);
}

// The saved records read back whole and in order of their totals.
void expectWellFormedResults(const TempDir& dir) {
  if (!dir.exists("vekaro42.dat")) return;
  FileChannels files(dir.path());
  files.openFile(kResultsFileName, 1, FileMode::Input);
  float previous_total = -1e30f;
  for (;;) {
    const std::string description = files.readText(1);
    // An empty description is the end marker. In a file that lacks it the reading runs out, and
    // the Failure thrown fails the test instead of letting the loop go on.
    if (description.empty()) break;
    const PhaseTimes times = readTimes(files, 1);
    EXPECT_GE(times.total(), previous_total);
    previous_total = times.total();
  }
  EXPECT_THROW(files.readText(1), Failure) << "nothing follows the end marker";
}

TEST(KeyStorm, EveryScreenSurvivesRandomKeys) {
  for (unsigned seed = 1; seed <= 24; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    ProgramRun run;
    run.platform().setHundredthsPerReading(7);
    int frames = 0;
    int unknown_frames = 0;
    run.platform().setShowObserver([&](const Framebuffer& fb) {
      ++frames;
      if (!isKnownScreen(fb)) ++unknown_frames;
    });
    // False means the keys ran out with the program still waiting for one, which is as good an
    // outcome here as an end.
    const bool ended = run.run(randomKeys(seed, 3000));
    if (ended) {
      EXPECT_EQ(run.exitStatus(), 0);
    }
    // Without a single frame the count of unknown ones would be 0 and prove nothing.
    EXPECT_GT(frames, 0);
    EXPECT_EQ(unknown_frames, 0);
    EXPECT_FALSE(run.state().files.isOpen(1));
    EXPECT_FALSE(run.state().files.isOpen(2));
    expectWellFormedResults(run.dir());
  }
}

}  // namespace
}  // namespace nopeustesti::testing
