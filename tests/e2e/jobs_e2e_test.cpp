// --measure --jobs: the copies the affinity mask allows, the single copy's scaling, and the keys
// the JSON and the exports gain.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/terminal_run.h"
#include "support/temp_dir.h"

namespace nopeustesti::e2e {
namespace {

// The measurement without a display; with `processors`, under taskset with that affinity mask.
Ran measureWith(const testing::TempDir& run, const std::vector<std::string>& arguments,
                const std::string& processors = "") {
  std::vector<std::string> measure{"--measure"};
  measure.insert(measure.end(), arguments.begin(), arguments.end());
  std::vector<std::string> launcher;
  if (!processors.empty()) launcher = {"/usr/bin/taskset", "-c", processors};
  return runWith(run, measure, withoutDisplay(run, "program"), "program", launcher);
}

// The first field of every CSV row after the header.
std::vector<std::string> copyColumn(const std::string& csv) {
  std::istringstream lines(csv);
  std::string line;
  std::getline(lines, line);
  std::vector<std::string> copies;
  while (std::getline(lines, line)) copies.push_back(line.substr(0, line.find(',')));
  return copies;
}

TEST(JobsE2eTest, AllRunsACopyOnEachProcessorOfTheAffinityMask) {
  testing::TempDir run;
  const Ran ran = measureWith(
      run, {"--jobs=all", "--runs=2", "--warmup=0", "--export-json=m.json", "--export-csv=m.csv"},
      "0,1");
  ASSERT_EQ(ran.status, 0) << ran.err;
  EXPECT_TRUE(jqHolds(run.file("m.json"),
                      ".jobs == 2 and .context.topology.allowed == 2 and "
                      ".context.pinned_to == [0, 1] and .context.not_pinned == null"))
      << readWholeFile(run.file("m.json"));
  EXPECT_EQ(copyColumn(run.read("m.csv")), (std::vector<std::string>{"0", "0", "1", "1", "2", "2"}))
      << run.read("m.csv");
  EXPECT_NE(ran.out.find("Copies pinned one to a processor: 0-1"), std::string::npos) << ran.out;
}

// One copy is its own slowest copy, with an efficiency equal to its scaling. How close that
// scaling comes to 1 is a matter of the machine's speed, so it is measured, not asserted here.
TEST(JobsE2eTest, OneCopyIsItsOwnSlowestAndScalesByItsEfficiency) {
  testing::TempDir run;
  const Ran ran = measureWith(run, {"--jobs=1", "--runs=10", "--json"});
  ASSERT_EQ(ran.status, 0) << ran.err;
  EXPECT_TRUE(jqHolds(run.file("program.out"),
                      ".jobs == 1 and ([.phases[], .total] | all(.scaling > 0 and .efficiency == "
                      ".scaling and .jobs_slowest_ms == .jobs_median_ms))"))
      << ran.out;
}

// The exports carry the copies' keys and rows: the JSON per figure, the CSV a copy column, the
// Markdown the copies' table and where they ran.
TEST(JobsE2eTest, ExportsCarryTheCopies) {
  testing::TempDir run;
  const Ran ran = measureWith(run, {"--jobs=3", "--runs=2", "--warmup=1", "--export-json=m.json",
                                    "--export-csv=m.csv", "--export-markdown=m.md"});
  ASSERT_EQ(ran.status, 0) << ran.err;
  EXPECT_TRUE(
      jqHolds(run.file("m.json"),
              ".jobs == 3 and .runs == 2 and ([.phases[], .total] | all(has(\"jobs_median_ms\") "
              "and has(\"jobs_slowest_ms\") and .scaling > 0 and .efficiency > 0)) and "
              "(.context.topology | has(\"logical\") and has(\"cores\") and "
              "has(\"sockets\") and has(\"threads_per_core\"))"))
      << run.read("m.json");
  const std::string csv = run.read("m.csv");
  EXPECT_EQ(csv.substr(0, csv.find('\n')),
            "copy,run,phase1_ms,phase2_ms,phase3_ms,phase4_ms,total_ms");
  EXPECT_EQ(copyColumn(csv), (std::vector<std::string>{"0", "0", "1", "1", "2", "2", "3", "3"}));
  const std::string markdown = run.read("m.md");
  EXPECT_NE(markdown.find("| | one copy | copies | slowest | scaling | efficiency |"),
            std::string::npos)
      << markdown;
  EXPECT_NE(markdown.find("3 copies at once"), std::string::npos) << markdown;
}

}  // namespace
}  // namespace nopeustesti::e2e
