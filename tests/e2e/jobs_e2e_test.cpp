// --measure --jobs: the copies the affinity mask allows, the single copy's scaling, the keys the
// JSON and the exports gain, and copies the system has no threads or memory for.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/terminal_run.h"
#include "support/results_file.h"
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

// The comparison reads the copies of real --jobs exports, and leaves out the export without.
TEST(JobsE2eTest, TheComparisonComparesTheCopiesOfItsExports) {
  testing::TempDir run;
  for (const char* name : {"j1.json", "j2.json"}) {
    const Ran ran = measureWith(
        run, {"--jobs=2", "--runs=2", "--warmup=0", std::string("--export-json=") + name});
    ASSERT_EQ(ran.status, 0) << ran.err;
  }
  const Ran single = measureWith(run, {"--runs=2", "--warmup=0", "--export-json=single.json"});
  ASSERT_EQ(single.status, 0) << single.err;
  const std::vector<std::string> files{run.file("j1.json"), run.file("j2.json"),
                                       run.file("single.json")};
  std::vector<std::string> arguments{"--compare", "--no-pool", "--json"};
  arguments.insert(arguments.end(), files.begin(), files.end());
  const Ran json = runWith(run, arguments, withoutDisplay(run, "json"), "json");
  ASSERT_EQ(json.status, 0) << json.err;
  run.write("comparison.json", json.out);
  EXPECT_TRUE(jqHolds(run.file("comparison.json"),
                      ".copies_baseline == 0 and (.entries[0:2] | all(.copies.jobs == 2 and "
                      ".copies.total.median_ms > 0 and .copies.scaling > 0 and "
                      "(.copies.phases | length) == 4)) and .entries[2].copies == null and "
                      "(.entries | all(.processors > 0 and (.processor | type) == \"string\"))"))
      << json.out;

  arguments.erase(arguments.begin() + 2);
  const Ran text = runWith(run, arguments, withoutDisplay(run, "text"), "text");
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("\nAll copies at once (--jobs): "), std::string::npos) << text.out;
  EXPECT_EQ(text.out.find("different numbers of copies"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("\nLeft out, as their exports have no copies' figures: "),
            std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("(single.json)\n"), std::string::npos) << text.out;
}

// Copies the system will not give threads or memory: the mode ends with a message and status
// 1, every copy it did start is stopped again (the program ends at all), and the single copy's
// record, saved before the copies start, stays. No report and no export is written.
struct LimitCase {
  const char* name;
  std::string limit;  // prlimit's option
  std::string jobs;
  // The last line of standard error may be any of these, with N for the copy's number.
  std::vector<std::string> failures;
};

// The text with the digits of the first number after "copy " as N.
std::string withCopyNumberAsN(std::string text) {
  const std::size_t at = text.find("copy ");
  if (at == std::string::npos) return text;
  const std::size_t digits = at + 5;
  const std::size_t end = text.find_first_not_of("0123456789", digits);
  if (end == std::string::npos || end == digits) return text;
  return text.replace(digits, end - digits, "N");
}

void PrintTo(const LimitCase& c, std::ostream* os) {
  *os << c.name;
}

class LimitE2eTest : public ::testing::TestWithParam<LimitCase> {};

// A user of the test's own, so that no other process counts against its process limit.
constexpr uid_t kLimitedUser = 65531;

TEST_P(LimitE2eTest, EndsWithAMessageAndKeepsTheSavedRecord) {
  const LimitCase& c = GetParam();
#ifdef NOPEUSTESTI_SANITIZED
  if (c.limit.starts_with("--as")) GTEST_SKIP() << "the sanitizers' shadow memory needs far more";
#endif
  testing::TempDir run;
  std::filesystem::create_directory(run.file("tulokset"));
  run.write("tulokset/vekaro42.dat", testing::numberedRecord(1000) + "\r\n");
  std::vector<std::string> launcher{"/usr/bin/prlimit", c.limit};
  // The process limit does not bind root, so the program runs as a user of its own.
  if (::geteuid() == 0) {
    for (const char* folder : {"", "tulokset", "tulokset/vekaro42.dat"}) {
      ASSERT_EQ(::chown(run.file(folder).c_str(), kLimitedUser, kLimitedUser), 0) << folder;
    }
    const std::string user = std::to_string(kLimitedUser);
    launcher.insert(launcher.end(),
                    {"/usr/bin/setpriv", "--reuid=" + user, "--regid=" + user, "--clear-groups"});
  }
  const Ran ran = runWith(run,
                          {"--measure", "--runs=1", "--warmup=0", c.jobs, "--save=Kone",
                           "--export-json=m.json", "-C", "tulokset"},
                          withoutDisplay(run, "program"), "program", launcher);
  ASSERT_TRUE(ran.status.has_value()) << "the program did not end: a copy waits for ever";
  EXPECT_EQ(*ran.status, 1) << ran.err;
  const std::string saved = "nopeustesti: the result was saved into tulokset/vekaro42.dat\n";
  ASSERT_EQ(ran.err.substr(0, saved.size()), saved) << ran.err;
  const std::string failure = withCopyNumberAsN(ran.err.substr(saved.size()));
  EXPECT_NE(std::find(c.failures.begin(), c.failures.end(), failure), c.failures.end()) << ran.err;
  EXPECT_EQ(ran.out, "");
  const testing::ReadBack back = testing::readBack(run.file("tulokset"));
  ASSERT_TRUE(back.endMarkerFound) << back.failure;
  EXPECT_EQ(back.descriptions, (std::vector<std::string>{"Kone", "Kone 1000"}));
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(run.file("tulokset"))) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"vekaro42.dat"}));
}

INSTANTIATE_TEST_SUITE_P(
    Limits, LimitE2eTest,
    ::testing::Values(
        // Four processes or threads for the user: the fourth copy's thread at the latest fails.
        LimitCase{"processes",
                  "--nproc=4",
                  "--jobs=64",
                  {"nopeustesti: cannot start a thread for copy N of 64: Resource temporarily "
                   "unavailable\n"}},
        // 400 MB of address space, and 8 MB of stack a thread: the stacks alone would take 8 GB.
        LimitCase{"addressSpace",
                  "--as=400000000",
                  "--jobs=1024",
                  {"nopeustesti: cannot start a thread for copy N of 1024: Resource temporarily "
                   "unavailable\n",
                   "nopeustesti: not enough memory for copy N of 1024\n"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nopeustesti::e2e
