#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "console/keys.h"
#include "platform/headless/headless_platform.h"
#include "results/save_result.h"
#include "run_data/program_state.h"
#include "support/results_file.h"
#include "support/temp_dir.h"

namespace nopeustesti::testing {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRecords = 20000;
constexpr int kNewPlace = 10001;  // the new record goes behind record 10000
constexpr int kKills = 200;
// Enough for every kill on an ordinary machine; a slow one does fewer rather than run long.
constexpr auto kTimeBudget = std::chrono::seconds(25);

constexpr int kChildFinished = 0;
constexpr int kChildBroke = 3;

// A child process that saves one result into the directory and ends at the key wait after the
// message. It is there to be killed.
pid_t startSave(const std::string& directory) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child != 0) return child;
  int code = kChildBroke;
  try {
    HeadlessPlatform platform;
    ProgramState state(platform, directory);
    state.console.enterGraphicsMode();
    state.description = "Uusi";
    state.times = {1.5f, 2.25f, 0.5f, 3, 10000.5f};
    saveResult(state);
  } catch (const ScriptExhausted&) {
    code = kChildFinished;
  } catch (...) {
  }
  ::_exit(code);
}

int waitFor(pid_t child) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
  }
  return status;
}

struct Expected {
  std::string bytes;
  std::vector<std::string> descriptions;
  std::vector<float> totals;
};

Expected expectedFile(bool with_new_record) {
  Expected expected;
  for (int n = 1; n <= kRecords; ++n) {
    if (with_new_record && n == kNewPlace) {
      expected.bytes += recordBytes("Uusi", {"1.5", "2.25", ".5", "3", "10000.5"});
      expected.descriptions.push_back("Uusi");
      expected.totals.push_back(10000.5f);
    }
    expected.bytes += numberedRecord(n);
    expected.descriptions.push_back("Kone " + std::to_string(n));
    expected.totals.push_back(static_cast<float>(n));
  }
  expected.bytes += kEndMarker;
  return expected;
}

// Checks that the results file is one of the two whole files, byte for byte and as it reads
// back; returns which, or nothing when it is neither.
std::optional<bool> holdsNewFile(const TempDir& dir, const Expected& old_file,
                                 const Expected& new_file) {
  if (!dir.exists("vekaro42.dat")) {
    ADD_FAILURE() << "the results file is gone";
    return std::nullopt;
  }
  const std::string bytes = dir.read("vekaro42.dat");
  const Expected* match = bytes == old_file.bytes   ? &old_file
                          : bytes == new_file.bytes ? &new_file
                                                    : nullptr;
  if (match == nullptr) {
    ADD_FAILURE() << "the results file is neither the old nor the new one: " << bytes.size()
                  << " bytes";
    return std::nullopt;
  }
  const ReadBack back = readBack(dir.path());
  EXPECT_TRUE(back.endMarkerFound) << back.failure;
  EXPECT_TRUE(back.descriptions == match->descriptions);
  EXPECT_TRUE(back.totals == match->totals);
  return match == &new_file;
}

TEST(SaveCrash, ResultsFileIsWholeWheneverTheSaveIsKilled) {
  TempDir dir;
  const Expected old_file = expectedFile(false);
  const Expected new_file = expectedFile(true);

  // Saves left to finish show the new file, and how long a save takes: the middle one of a few.
  std::vector<std::chrono::microseconds> save_times;
  for (int save = 0; save < 5; ++save) {
    dir.write("vekaro42.dat", old_file.bytes);
    const Clock::time_point started = Clock::now();
    const int status = waitFor(startSave(dir.path()));
    save_times.push_back(
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kChildFinished);
    ASSERT_EQ(holdsNewFile(dir, old_file, new_file), true);
  }
  std::sort(save_times.begin(), save_times.end());
  const std::chrono::microseconds save_time = save_times[save_times.size() / 2];

  // Kills spread over the whole save.
  std::mt19937 random(20240611);
  std::uniform_int_distribution<long> delay_us(0, save_time.count());
  int old_kept = 0;
  int new_kept = 0;
  int finished = 0;
  const Clock::time_point deadline = Clock::now() + kTimeBudget;
  for (int kill = 0; kill < kKills && Clock::now() < deadline; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill));
    dir.write("vekaro42.dat", old_file.bytes);
    const pid_t child = startSave(dir.path());
    ASSERT_GT(child, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    ::kill(child, SIGKILL);
    const int status = waitFor(child);
    const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    ASSERT_TRUE(killed || (WIFEXITED(status) && WEXITSTATUS(status) == kChildFinished));

    const std::optional<bool> is_new = holdsNewFile(dir, old_file, new_file);
    ASSERT_TRUE(is_new);
    if (!killed) {
      EXPECT_TRUE(*is_new) << "a save that finished left the old file";
      ++finished;
    } else if (*is_new) {
      ++new_kept;
    } else {
      ++old_kept;
    }
  }
  std::cout << "save of " << kRecords << " records: " << save_time.count() << " us; killed "
            << old_kept << " times before the rename and " << new_kept
            << " times after it; finished " << finished << " times before the kill\n";
}

}  // namespace
}  // namespace nopeustesti::testing
