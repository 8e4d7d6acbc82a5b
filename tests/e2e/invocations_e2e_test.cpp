// --measure --invocations: fresh processes of the real binary in turn, reported together; what a
// failing invocation and a signal between or during them leave. JSON is checked with jq.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/child_process.h"
#include "e2e/terminal_run.h"
#include "support/temp_dir.h"

namespace nopeustesti::e2e {
namespace {

using namespace std::chrono_literals;

constexpr auto kTimeout = kTerminalTimeout;

// The pids of the process's children now.
std::vector<int> childrenOf(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  std::vector<int> children;
  for (int child = 0; file >> child;) children.push_back(child);
  return children;
}

// Waits until the process has a child, and returns it; 0 when it ended first or it took too long.
int firstChildOf(ChildProcess& program) {
  const auto until = std::chrono::steady_clock::now() + kTimeout;
  while (std::chrono::steady_clock::now() < until && program.running()) {
    if (const std::vector<int> children = childrenOf(program.pid()); !children.empty()) {
      return children.front();
    }
    std::this_thread::sleep_for(1ms);
  }
  return 0;
}

// Waits until the process has no child any more; whether that came before it ended.
bool childGoneFrom(ChildProcess& program) {
  const auto until = std::chrono::steady_clock::now() + kTimeout;
  while (std::chrono::steady_clock::now() < until && program.running()) {
    if (childrenOf(program.pid()).empty()) return true;
    std::this_thread::sleep_for(1ms);
  }
  return false;
}

// The filter's jq text of the median invocation's median whole run (lower middles, as the
// program chooses them).
constexpr const char* kMedianInvocationsMedianRun =
    "([.invocations[] | .total.samples_ms | sort]) as $s"
    " | ($s | map(if length % 2 == 1 then .[(length - 1) / 2]"
    " else (.[length / 2 - 1] + .[length / 2]) / 2 end)) as $m"
    " | ([range(0; $m | length)] | sort_by($m[.]) | .[(length - 1) / 2 | floor]) as $i"
    " | $s[$i][($s[$i] | length - 1) / 2 | floor]";

TEST(InvocationsE2eTest, ThreeProcessesInOneExportAndTheMedianOneSaved) {
  testing::TempDir run;
  ChildProcess program{
      {NOPEUSTESTI_BINARY, "--measure", "--invocations=3", "--runs=2", "--warmup=0", "--pause=0.1",
       "--description=Kone A", "--export-json=mittaus.json", "--save=Kone A", "-C", "tulokset"},
      withoutDisplay(run, "program")};
  ASSERT_EQ(program.waitForExit(kTimeout), 0) << readWholeFile(run.file("program.err"));
  const std::string exported = run.file("tulokset/mittaus.json");
  const std::string parent = std::to_string(program.pid());
  EXPECT_TRUE(jqHolds(exported,
                      ".schema_version == 2 and .runs == 6 and .description == \"Kone A\""
                      " and .cut_short == false and (.invocations | length) == 3"))
      << readWholeFile(exported);
  // Three processes of their own, none of them the one started.
  EXPECT_TRUE(jqHolds(exported,
                      "[.invocations[].pid] | (unique | length) == 3 and all(. != " + parent + ")"))
      << readWholeFile(exported);
  EXPECT_TRUE(jqHolds(exported,
                      "all(.invocations[]; .runs == 2 and (.phases | length) == 4"
                      " and (.timestamp | test(\"^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:]{8}Z$\"))"
                      " and (.context.processors | type) == \"number\""
                      " and (.context | has(\"load_average\")))"))
      << readWholeFile(exported);
  // The top-level samples are the invocations' one after another, phase by phase and whole.
  EXPECT_TRUE(jqHolds(exported,
                      ". as $e | .total.samples_ms == [.invocations[].total.samples_ms[]]"
                      " and all(range(0; 4); $e.phases[.].samples_ms =="
                      " [$e.invocations[] as $i | $i.phases[.].samples_ms[]])"))
      << readWholeFile(exported);
  // The report names the measurement and shows the invocations.
  const std::string report = readWholeFile(run.file("program.out"));
  EXPECT_NE(report.find("6 runs in 3 invocations"), std::string::npos) << report;
  EXPECT_NE(report.find("Description: Kone A\n"), std::string::npos) << report;
  EXPECT_NE(report.find("* the median invocation"), std::string::npos) << report;

  // The record saved is the median invocation's median run, to its four digits.
  ChildProcess table{{NOPEUSTESTI_BINARY, "--table", "--json", "-C", "tulokset"},
                     withoutDisplay(run, "table")};
  ASSERT_EQ(table.waitForExit(kTimeout), 0);
  const std::string listed = readWholeFile(run.file("table.out"));
  const std::string total_key = "\"total_s\": ";
  const std::size_t at = listed.find(total_key);
  ASSERT_NE(at, std::string::npos) << listed;
  const std::size_t from = at + total_key.size();
  const std::string total = listed.substr(from, listed.find_first_of(",}", from) - from);
  EXPECT_TRUE(jqHolds(exported, "((" + std::string(kMedianInvocationsMedianRun) + ") / 1000 - " +
                                    total + " | fabs) < " + total + " * 0.0006"))
      << listed << readWholeFile(exported);
  EXPECT_NE(listed.find("\"description\": \"Kone A\""), std::string::npos) << listed;
}

// --description names the measurement without saving it, in one process and in several.
TEST(InvocationsE2eTest, ADescriptionNamesTheMeasurementAndSavesNothing) {
  for (const std::vector<std::string>& how :
       {std::vector<std::string>{}, std::vector<std::string>{"--invocations=2"}}) {
    testing::TempDir run;
    std::vector<std::string> arguments{NOPEUSTESTI_BINARY,
                                       "--measure",
                                       "--runs=1",
                                       "--warmup=0",
                                       "--description=Ty\xc3\xb6kone 7",
                                       "--export-json=m.json"};
    arguments.insert(arguments.end(), how.begin(), how.end());
    ChildProcess program{arguments, withoutDisplay(run, "program")};
    ASSERT_EQ(program.waitForExit(kTimeout), 0) << readWholeFile(run.file("program.err"));
    EXPECT_TRUE(jqHolds(run.file("m.json"), ".description == \"Ty\xc3\xb6kone 7\""))
        << readWholeFile(run.file("m.json"));
    EXPECT_NE(readWholeFile(run.file("program.out")).find("Description: Ty\xc3\xb6kone 7\n"),
              std::string::npos)
        << readWholeFile(run.file("program.out"));
    EXPECT_FALSE(std::filesystem::exists(run.file("vekaro42.dat")));
    EXPECT_EQ(readWholeFile(run.file("program.err")), "");
  }
}

TEST(InvocationsE2eTest, AFailingInvocationEndsTheMeasurementAndIsNamed) {
  testing::TempDir run;
  ChildProcess program{{NOPEUSTESTI_BINARY, "--measure", "--invocations=2", "--runs=100000",
                        "--warmup=0", "--export-json=mittaus.json"},
                       withoutDisplay(run, "program")};
  const int child = firstChildOf(program);
  ASSERT_NE(child, 0) << readWholeFile(run.file("program.err"));
  ASSERT_EQ(::kill(child, SIGKILL), 0);
  EXPECT_EQ(program.waitForExit(kTimeout), 1);
  EXPECT_EQ(readWholeFile(run.file("program.err")),
            "nopeustesti: invocation 1 of 2 failed: ended by SIGKILL\n");
  EXPECT_EQ(readWholeFile(run.file("program.out")), "");
  EXPECT_FALSE(std::filesystem::exists(run.file("mittaus.json")));
}

// A signal in the pause between two invocations ends the measurement at once: the report and
// the exports hold the invocation finished, cut short; nothing is saved.
class SignalBetweenInvocationsE2eTest : public ::testing::TestWithParam<int> {};

TEST_P(SignalBetweenInvocationsE2eTest, KeepsTheInvocationsFinished) {
  const int signal = GetParam();
  testing::TempDir run;
  ChildProcess program{
      {NOPEUSTESTI_BINARY, "--measure", "--invocations=3", "--runs=2", "--warmup=0", "--pause=600",
       "--json", "--export-json=mittaus.json", "--save=Kone", "-C", "tulokset"},
      withoutDisplay(run, "program")};
  ASSERT_NE(firstChildOf(program), 0) << readWholeFile(run.file("program.err"));
  ASSERT_TRUE(childGoneFrom(program)) << readWholeFile(run.file("program.err"));
  EXPECT_EQ(program.stop(signal, kTimeout), 128 + signal);
  for (const std::string& file : {run.file("program.out"), run.file("tulokset/mittaus.json")}) {
    EXPECT_TRUE(jqHolds(file,
                        ".schema_version == 2 and .cut_short == true and .runs == 2"
                        " and (.invocations | length) == 1"))
        << file << ": " << readWholeFile(file);
  }
  EXPECT_FALSE(std::filesystem::exists(run.file("tulokset/vekaro42.dat")));
  EXPECT_EQ(readWholeFile(run.file("program.err")), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalBetweenInvocationsE2eTest,
                         ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// A signal to the measurement alone, as from kill, reaches the invocation under way, which ends
// after its run and is left out; with none finished nothing is reported.
TEST(InvocationsE2eTest, ASignalDuringTheFirstInvocationIsPassedOnAndLeavesNothing) {
  testing::TempDir run;
  ChildProcess program{{NOPEUSTESTI_BINARY, "--measure", "--invocations=2", "--runs=100000",
                        "--warmup=0", "--export-json=mittaus.json"},
                       withoutDisplay(run, "program")};
  ASSERT_NE(firstChildOf(program), 0) << readWholeFile(run.file("program.err"));
  std::this_thread::sleep_for(500ms);  // into the invocation's runs, as a rule
  EXPECT_EQ(program.stop(SIGTERM, kTimeout), 128 + SIGTERM);
  EXPECT_NE(readWholeFile(run.file("program.err"))
                .find("nopeustesti: cut short by SIGTERM before any invocation finished\n"),
            std::string::npos)
      << readWholeFile(run.file("program.err"));
  EXPECT_EQ(readWholeFile(run.file("program.out")), "");
  EXPECT_FALSE(std::filesystem::exists(run.file("mittaus.json")));
}

// Whether the process is stopped now (state T, or t under a debugger).
bool isStopped(int pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const std::size_t after_name = stat.rfind(')');
  return after_name != std::string::npos && after_name + 2 < stat.size() &&
         (stat[after_name + 2] == 'T' || stat[after_name + 2] == 't');
}

// Whether the process catches the signal now: once it does, the program's own code runs in it.
bool catches(int pid, int signal) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(file, line);) {
    if (line.rfind("SigCgt:", 0) == 0) {
      return ((std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1) != 0;
    }
  }
  return false;
}

// Waits until the invocation measures: it catches SIGTERM.
bool measuringSoon(int pid) {
  const auto until = std::chrono::steady_clock::now() + kTimeout;
  while (std::chrono::steady_clock::now() < until) {
    if (catches(pid, SIGTERM)) return true;
    std::this_thread::sleep_for(1ms);
  }
  return false;
}

// Waits until the process is stopped; whether it was before the wait ran out.
bool stoppedSoon(int pid) {
  const auto until = std::chrono::steady_clock::now() + kTimeout;
  while (std::chrono::steady_clock::now() < until) {
    if (isStopped(pid)) return true;
    std::this_thread::sleep_for(1ms);
  }
  return false;
}

// A stopped invocation (SIGSTOP, a debugger, SIGTTOU) hears no signal until it is continued: the
// measurement continues it as it passes a signal on, so that the signal still ends them both.
TEST(InvocationsE2eTest, ASignalEndsAStoppedInvocationAndTheMeasurement) {
  for (const int signal : {SIGTERM, SIGINT}) {
    testing::TempDir run;
    ChildProcess program{{NOPEUSTESTI_BINARY, "--measure", "--invocations=2", "--runs=100000",
                          "--warmup=0", "--export-json=mittaus.json"},
                         withoutDisplay(run, "program")};
    const int child = firstChildOf(program);
    ASSERT_NE(child, 0) << readWholeFile(run.file("program.err"));
    ASSERT_TRUE(measuringSoon(child));
    ASSERT_EQ(::kill(child, SIGSTOP), 0);
    ASSERT_TRUE(stoppedSoon(child));
    ASSERT_EQ(::kill(program.pid(), signal), 0);
    // Far longer than the few seconds it takes: only a measurement deaf to the signal fails.
    EXPECT_EQ(program.waitForExit(kTimeout), 128 + signal)
        << readWholeFile(run.file("program.err"));
    EXPECT_NE(::kill(child, 0), 0);  // reaped, not left behind
    EXPECT_FALSE(std::filesystem::exists(run.file("mittaus.json")));
  }
}

// An invocation that is stopped again whenever it is continued never ends by itself: it is
// killed after the grace, and the measurement ends as the signal asks.
TEST(InvocationsE2eTest, AnInvocationThatStaysStoppedIsKilled) {
  testing::TempDir run;
  ChildProcess program{
      {NOPEUSTESTI_BINARY, "--measure", "--invocations=2", "--runs=100000", "--warmup=0", "--json"},
      withoutDisplay(run, "program")};
  const int child = firstChildOf(program);
  ASSERT_NE(child, 0) << readWholeFile(run.file("program.err"));
  ASSERT_TRUE(measuringSoon(child));
  std::atomic<bool> done = false;
  std::thread stopper([&] {
    while (!done && ::kill(child, SIGSTOP) == 0) std::this_thread::sleep_for(1ms);
  });
  const bool stopped = stoppedSoon(child);
  if (stopped) ::kill(program.pid(), SIGTERM);
  const std::optional<int> status = program.waitForExit(kTimeout);
  done = true;
  stopper.join();
  ASSERT_TRUE(stopped);
  EXPECT_EQ(status, 128 + SIGTERM) << readWholeFile(run.file("program.err"));
  EXPECT_NE(::kill(child, 0), 0);
  EXPECT_EQ(readWholeFile(run.file("program.out")), "");
}

// The variable that makes a process one invocation of several is taken only in the form the
// measurement writes; any other text is told, escaped as every outside text, and ignored: the
// process measures as one of its own. (An environment variable cannot hold a NUL; the reading
// of one that is cut there is checked on its own.)
TEST(InvocationsE2eTest, AnInvocationVariableOfAnotherFormIsToldEscapedAndIgnored) {
  const struct {
    std::string value;
    std::string shown;
  } cases[] = {
      {"\033]0;otsikko\0071/2", "\\033]0;otsikko\\0071/2"},
      {"1/2\033[2J", "1/2\\033[2J"},
      {"\xc2\x9b"
       "2J",
       "\\302\\2332J"},
      {"\x9b"
       "2J",
       "\\2332J"},
      {"2/1", "2/1"},
  };
  for (const auto& c : cases) {
    testing::TempDir run;
    ChildOptions options = withoutDisplay(run, "program");
    options.environment["NOPEUSTESTI_INVOCATION"] = c.value;
    const Ran ran =
        runWith(run, {"--measure", "--runs=1", "--warmup=0", "--json"}, options, "program");
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(ran.err, "nopeustesti: NOPEUSTESTI_INVOCATION=" + c.shown +
                           " is not an invocation's number N/K; ignored\n");
    EXPECT_TRUE(jqHolds(run.file("program.out"), ".runs == 1")) << ran.out;
  }
}

}  // namespace
}  // namespace nopeustesti::e2e
