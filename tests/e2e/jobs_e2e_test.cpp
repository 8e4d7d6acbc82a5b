// --measure --jobs: the copies the affinity mask allows, the single copy's scaling, the scaling
// that the processors bound, the limit of copies and a signal while they run, the keys the JSON
// and the exports gain, and copies the system has no threads or memory for.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "e2e/child_process.h"
#include "e2e/terminal_run.h"
#include "measure/measure_copies.h"
#include "measure/processor_topology.h"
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
              ".jobs == 3 and .jobs_timed_from == \"release\" and .runs == 2 and ([.phases[], "
              ".total] | all(has(\"jobs_median_ms\") and has(\"jobs_slowest_ms\") and "
              ".jobs_last_end_ms > 0 and .scaling > 0 and .efficiency > 0)) and "
              "(.context.topology | has(\"logical\") and has(\"cores\") and "
              "has(\"sockets\") and has(\"threads_per_core\"))"))
      << run.read("m.json");
  const std::string csv = run.read("m.csv");
  EXPECT_EQ(csv.substr(0, csv.find('\n')),
            "copy,run,phase1_ms,phase2_ms,phase3_ms,phase4_ms,total_ms");
  EXPECT_EQ(copyColumn(csv), (std::vector<std::string>{"0", "0", "1", "1", "2", "2", "3", "3"}));
  const std::string markdown = run.read("m.md");
  EXPECT_NE(markdown.find("| | one copy | copies | slowest | all ended | scaling | efficiency |"),
            std::string::npos)
      << markdown;
  EXPECT_NE(markdown.find("3 copies at once"), std::string::npos) << markdown;
}

// More copies than processors take turns, and each copy's time runs from the moment all were
// let go, so that the turns it waits count: no phase's scaling can exceed the processors the
// copies may run on. A bound that the figures' definition guarantees, not a measure of speed;
// timed from each copy's own start, eight copies scaled by about 8 on one processor or two.
// Its room is for other work on those processors: the scheduler shares a processor by threads,
// so eight copies win back from other busy processes the share that the single copy, measured
// before them, lost to them; three times the processors leaves room for two such processes on
// each.
class ScalingBoundE2eTest : public ::testing::TestWithParam<std::pair<const char*, int>> {};

TEST_P(ScalingBoundE2eTest, NoFigureScalesAboveTheProcessorsAllowed) {
  const auto [processors, allowed] = GetParam();
  testing::TempDir run;
  const Ran ran = measureWith(run, {"--jobs=8", "--runs=6", "--warmup=1", "--json"}, processors);
  ASSERT_EQ(ran.status, 0) << ran.err;
  run.write("m.json", ran.out);
  const std::string bound = std::to_string(3 * allowed);
  EXPECT_TRUE(jqHolds(run.file("m.json"),
                      ".jobs == 8 and .jobs_timed_from == \"release\" and ([.phases[], .total] | "
                      "all(.scaling > 0 and .scaling <= " +
                          bound +
                          " and .jobs_last_end_ms >= .jobs_slowest_ms * 0.999)) and "
                          "any(.warnings[]; .code == \"copies_outnumber_processors\")"))
      << ran.out;
}

INSTANTIATE_TEST_SUITE_P(Processors, ScalingBoundE2eTest,
                         ::testing::Values(std::pair{"0", 1}, std::pair{"0,1", 2}),
                         [](const auto& info) { return "on" + std::to_string(info.param.second); });

// The most copies a processor that the test itself may run on.
int mostCopiesHere() {
  return kMostCopiesPerProcessor * static_cast<int>(allowedProcessors().size());
}

// Once the processors are known, more than eight copies a processor are refused as a usage
// error, before anything is measured; eight are taken.
TEST(JobsE2eTest, RefusesMoreThanEightCopiesAProcessor) {
  testing::TempDir run;
  const Ran refused = measureWith(run, {"--jobs=9", "--runs=1", "--warmup=0"}, "0");
  ASSERT_TRUE(refused.status.has_value());
  EXPECT_EQ(*refused.status, 2);
  EXPECT_EQ(refused.err,
            "nopeustesti: too many copies 9 for the 1 processor this process may run on: at most "
            "8 (8 a processor)\nTry 'nopeustesti --help' for more information.\n");
  EXPECT_EQ(refused.out, "");
  const Ran taken = measureWith(run, {"--jobs=8", "--runs=1", "--warmup=0", "--json"}, "0");
  ASSERT_EQ(taken.status, 0) << taken.err;
  run.write("m.json", taken.out);
  EXPECT_TRUE(jqHolds(run.file("m.json"), ".jobs == 8")) << taken.out;
}

// How many threads the process has now, 0 when it is gone.
int threadsOf(pid_t pid) {
  std::error_code error;
  int threads = 0;
  for (std::filesystem::directory_iterator task("/proc/" + std::to_string(pid) + "/task", error);
       !error && task != std::filesystem::directory_iterator(); task.increment(error)) {
    ++threads;
  }
  return threads;
}

// The most copies the limit takes: a signal while they run ends the program after the round
// under way, which the limit keeps to a few single runs' time. The bound on the wait is a guard
// against a hang only, far above what the round takes.
class SignalDuringCopiesE2eTest : public ::testing::TestWithParam<int> {};

TEST_P(SignalDuringCopiesE2eTest, EndsAfterTheRoundUnderWay) {
  const int signal = GetParam();
  const int copies = mostCopiesHere();
  testing::TempDir run;
  ChildProcess program{{NOPEUSTESTI_BINARY, "--measure", "--jobs=" + std::to_string(copies),
                        "--runs=8", "--warmup=0", "--json"},
                       withoutDisplay(run, "program")};
  const auto given_up = std::chrono::steady_clock::now() + kTerminalTimeout;
  while (threadsOf(program.pid()) <= copies && std::chrono::steady_clock::now() < given_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_GT(threadsOf(program.pid()), copies) << readWholeFile(run.file("program.err"));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // into their rounds, as a rule
  EXPECT_EQ(program.stop(signal, kTerminalTimeout), 128 + signal);
  // A signal while the copies still start lets none of them run: then the report has none.
  EXPECT_TRUE(jqHolds(
      run.file("program.out"),
      ".cut_short == true and (.jobs == " + std::to_string(copies) + " or has(\"jobs\") == false)"))
      << readWholeFile(run.file("program.out"));
  EXPECT_EQ(readWholeFile(run.file("program.err")), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalDuringCopiesE2eTest,
                         ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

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
  std::vector<std::string> limits;  // prlimit's options
  // The last line of standard error may be any of these, with N for the copy's number and M for
  // the copies: as many as the limit takes, eight for each processor the test may run on.
  std::vector<std::string> failures;
};

// The text with each M as the number.
std::string withCopies(std::string text, int copies) {
  for (std::size_t at = text.find('M'); at != std::string::npos; at = text.find('M', at)) {
    text.replace(at, 1, std::to_string(copies));
  }
  return text;
}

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
  if (c.limits.front().starts_with("--as")) {
    GTEST_SKIP() << "the sanitizers' shadow memory needs far more";
  }
#endif
  testing::TempDir run;
  std::filesystem::create_directory(run.file("tulokset"));
  run.write("tulokset/vekaro42.dat", testing::numberedRecord(1000) + "\r\n");
  const int copies = mostCopiesHere();
  std::vector<std::string> launcher{"/usr/bin/prlimit"};
  launcher.insert(launcher.end(), c.limits.begin(), c.limits.end());
  // The process limit does not bind root, so the program runs as a user of its own.
  if (::geteuid() == 0) {
    for (const char* folder : {"", "tulokset", "tulokset/vekaro42.dat"}) {
      ASSERT_EQ(::chown(run.file(folder).c_str(), kLimitedUser, kLimitedUser), 0) << folder;
    }
    const std::string user = std::to_string(kLimitedUser);
    launcher.insert(launcher.end(),
                    {"/usr/bin/setpriv", "--reuid=" + user, "--regid=" + user, "--clear-groups"});
  }
  const Ran ran =
      runWith(run,
              {"--measure", "--runs=1", "--warmup=0", "--jobs=" + std::to_string(copies),
               "--save=Kone", "--export-json=m.json", "-C", "tulokset"},
              withoutDisplay(run, "program"), "program", launcher);
  ASSERT_TRUE(ran.status.has_value()) << "the program did not end: a copy waits for ever";
  EXPECT_EQ(*ran.status, 1) << ran.err;
  const std::string saved = "nopeustesti: the result was saved into tulokset/vekaro42.dat\n";
  ASSERT_EQ(ran.err.substr(0, saved.size()), saved) << ran.err;
  const std::string failure = withCopyNumberAsN(ran.err.substr(saved.size()));
  EXPECT_TRUE(std::any_of(c.failures.begin(), c.failures.end(), [&](const std::string& one) {
    return withCopies(one, copies) == failure;
  })) << ran.err;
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
                  {"--nproc=4"},
                  {"nopeustesti: cannot start a thread for copy N of M: Resource temporarily "
                   "unavailable\n"}},
        // 400 MB of address space, and 64 MiB of stack a thread (which a thread's stack takes
        // from the stack limit): the stacks of eight copies alone would take 512 MiB.
        LimitCase{"addressSpace",
                  {"--as=400000000", "--stack=67108864"},
                  {"nopeustesti: cannot start a thread for copy N of M: Resource temporarily "
                   "unavailable\n",
                   "nopeustesti: not enough memory for copy N of M\n"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nopeustesti::e2e
