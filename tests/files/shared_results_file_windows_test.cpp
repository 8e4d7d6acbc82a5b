// The results file shared by programs saving at once, on Windows: every save that reports
// success is in the file, each exactly once and in order of total, and a save ended at any
// moment (TerminateProcess, as a crash or the task manager ends it) leaves the old file or the
// new one, whole, and nothing that stops the next save.
//
// The children are further runs of this test program (the test SaveChild.SavesAsTold), since
// Windows has no fork.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "files/files.h"
#include "files/test_folder_windows.h"
#include "run_data/record_save.h"
#include "run_data/result_record.h"

namespace nopeustesti::testing {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kChildSaved = 0;
constexpr int kChildBroke = 3;

float totalOf(int process, int round, int records) {
  return static_cast<float>((process * 7919 + round * 104729) % (records + 1)) + 0.5f;
}

// A results file of that many records, totals 1, 2, 3 and so on, written as the program
// writes one.
void writeResultsFile(const std::string& folder, int records) {
  FileChannels files(folder);
  files.openFile(kResultsFileName, kWriteChannel, FileMode::Output);
  for (int i = 1; i <= records; ++i) {
    const auto total = static_cast<float>(i);
    writeRecord(files, kWriteChannel, {"Vanha " + std::to_string(i), {{1, 2, 3, 4, total}}});
  }
  files.writeLine(kWriteChannel, "");
  files.closeFile(kWriteChannel);
}

struct ReadBack {
  std::vector<std::string> descriptions;
  bool in_order = true;
  bool whole = true;  // every record complete and the last line ended
};

ReadBack readResultsFile(const std::string& folder) {
  ReadBack back;
  FileChannels files(folder);
  try {
    files.openFile(kResultsFileName, kReadChannel, FileMode::Input);
  } catch (const Failure&) {
    back.whole = false;
    return back;
  }
  float previous = 0;
  for (;;) {
    std::string description;
    try {
      description = readDescription(files, kReadChannel);
    } catch (const Failure& failure) {
      back.whole = failure.kind() == FailureKind::EndOfFile;
      break;
    }
    try {
      const PhaseTimes times = readTimes(files, kReadChannel);
      back.in_order = back.in_order && times.total() >= previous;
      previous = times.total();
      back.descriptions.push_back(description);
    } catch (const Failure&) {
      back.whole = false;
      break;
    }
  }
  files.closeAll();
  back.whole = back.whole && !lastLineLacksLineEnd(folder + "\\" + std::string(kResultsFileName));
  return back;
}

// The task "folder|process|rounds|report|records": saves rounds results one after another and
// writes the description of each that reported success into the report, one a line, at once.
TEST(SaveChild, SavesAsTold) {
  const std::string task = childTask();
  if (task.empty()) GTEST_SKIP() << "a child's part, started by the tests below";
  std::istringstream in(task);
  std::string folder, process, rounds, report, records;
  std::getline(in, folder, '|');
  std::getline(in, process, '|');
  std::getline(in, rounds, '|');
  std::getline(in, report, '|');
  std::getline(in, records, '|');
  FileChannels files(folder);
  files.replacementSettings().lock_wait = std::chrono::seconds(60);
  for (int round = 0; round < std::stoi(rounds); ++round) {
    const std::string description = "P" + process + "R" + std::to_string(round);
    const float total = totalOf(std::stoi(process), round, std::stoi(records));
    const SaveReport outcome = saveRecord(files, {description, {{1, 2, 3, 4, total}}});
    if (!outcome.saved) std::exit(kChildBroke);
    appendLine(report, description);
  }
  std::exit(kChildSaved);
}

std::string childTaskOf(const TestFolder& folder, int process, int rounds, int records) {
  return folder.path() + "|" + std::to_string(process) + "|" + std::to_string(rounds) + "|" +
         folder.file("report-" + std::to_string(process)) + "|" + std::to_string(records);
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

TEST(SharedResultsFile, FourProgramsSavingAtOnceLoseNothing) {
  constexpr int kProcesses = 4;
  constexpr int kRounds = 25;
  constexpr int kRecords = 300;
  const TestFolder folder;
  writeResultsFile(folder.path(), kRecords);
  std::vector<std::unique_ptr<ChildRun>> children;
  for (int process = 0; process < kProcesses; ++process) {
    children.push_back(std::make_unique<ChildRun>("SaveChild.SavesAsTold",
                                                  childTaskOf(folder, process, kRounds, kRecords)));
  }
  for (const auto& child : children) EXPECT_EQ(child->wait(180'000), kChildSaved);

  std::multiset<std::string> reported;
  for (int process = 0; process < kProcesses; ++process) {
    for (const std::string& line :
         linesOf(bytesOf(folder.file("report-" + std::to_string(process))))) {
      reported.insert(line);
    }
  }
  EXPECT_EQ(reported.size(), std::size_t{kProcesses * kRounds});
  const ReadBack back = readResultsFile(folder.path());
  EXPECT_TRUE(back.whole);
  EXPECT_TRUE(back.in_order);
  std::multiset<std::string> new_ones;
  int old_ones = 0;
  for (const std::string& description : back.descriptions) {
    if (description.starts_with("Vanha "))
      ++old_ones;
    else
      new_ones.insert(description);
  }
  EXPECT_EQ(old_ones, kRecords);
  EXPECT_EQ(new_ones, reported);
  // Nothing left but the file, the reports and the hidden lock file.
  std::vector<std::string> expected = {"report-0", "report-1",    "report-2",
                                       "report-3", "valiaik.lck", std::string(kResultsFileName)};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(folder.names(), expected);
}

TEST(SharedResultsFile, ASaveEndedAtAnyMomentLeavesTheOldFileOrTheNew) {
  constexpr int kRecords = 20000;
  constexpr int kMostKills = 120;
  constexpr auto kTimeBudget = std::chrono::seconds(40);
  const TestFolder folder;
  writeResultsFile(folder.path(), kRecords);
  // How long one save takes here, so that the kills fall all over it.
  const auto before = Clock::now();
  {
    ChildRun timing("SaveChild.SavesAsTold", childTaskOf(folder, 0, 3, kRecords));
    ASSERT_EQ(timing.wait(120'000), kChildSaved);
  }
  const auto save_time = std::max<long long>(
      1, std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - before).count());

  std::mt19937 random(20270103);
  std::uniform_int_distribution<long long> moment(0, save_time);
  std::size_t at_least = kRecords + 3;
  int kills = 0;
  std::set<std::size_t> counts_seen;
  const auto end = Clock::now() + kTimeBudget;
  for (int process = 1; kills < kMostKills && Clock::now() < end; ++process) {
    ChildRun child("SaveChild.SavesAsTold", childTaskOf(folder, process, 1000, kRecords));
    std::this_thread::sleep_for(std::chrono::milliseconds(moment(random)));
    child.kill();
    ++kills;
    const ReadBack back = readResultsFile(folder.path());
    ASSERT_TRUE(back.whole) << "after kill " << kills;
    ASSERT_TRUE(back.in_order) << "after kill " << kills;
    // Every save that had renamed its file stays; nothing of the old file goes.
    ASSERT_GE(back.descriptions.size(), at_least) << "after kill " << kills;
    at_least = back.descriptions.size();
    counts_seen.insert(back.descriptions.size());
  }
  RecordProperty("kills", kills);
  std::printf("%d kills, one save taking %lld ms, %zu counts of records seen\n", kills,
              save_time / 3, counts_seen.size());
  EXPECT_GE(kills, 10);
  // The kills fell both before and after renames: some left the file as it was, some grew it.
  EXPECT_GE(counts_seen.size(), std::size_t{2});

  // What the kills left stops no save: the next one is saved, and leaves no temporary file.
  FileChannels files(folder.path());
  files.replacementSettings().lock_wait = std::chrono::seconds(5);
  const SaveReport last = saveRecord(files, {"Viimeinen", {{1, 2, 3, 4, 0.25f}}});
  EXPECT_TRUE(last.saved) << last.failure;
  const ReadBack back = readResultsFile(folder.path());
  ASSERT_FALSE(back.descriptions.empty());
  EXPECT_EQ(back.descriptions.front(), "Viimeinen");
  for (const std::string& name : folder.names()) EXPECT_NE(name, "valiaik.tmp");
}

}  // namespace
}  // namespace nopeustesti::testing
