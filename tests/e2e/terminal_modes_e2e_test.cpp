// The real binary's modes without a window, --measure and --table, with no display at all, as
// over ssh. JSON output is checked with jq.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "e2e/child_process.h"
#include "e2e/terminal_run.h"
#include "support/held_lock.h"
#include "support/results_file.h"
#include "support/temp_dir.h"

namespace nopeustesti::e2e {
namespace {

using namespace std::chrono_literals;

// The limit for programs a test starts through ChildProcess itself. waitForExit gives an empty
// optional when it passes, which compares unequal to any status, so a hung program fails the test.
constexpr auto kTimeout = kTerminalTimeout;

Ran runProgram(const testing::TempDir& run, const std::vector<std::string>& arguments,
               const std::string& name = "program") {
  return runWith(run, arguments, withoutDisplay(run, name), name);
}

// One command line and what it must leave behind. An empty stdout_has or stderr_has is a strict
// demand that the stream stays silent, while an empty jq_filter or saved merely skips that check.
struct ModeCase {
  const char* name;
  std::vector<std::string> arguments;
  // With "" the folder is not created either, so a case that passes "-C tulokset" has to supply
  // the file's bytes.
  std::string results_file;  // put into the folder "tulokset" first, "" for none
  // In the cases below 2 stands for a command line that is refused, with nothing on standard
  // output; 1 for a folder or results file that cannot be used as asked; 0 for success, which
  // includes a table with no results file to read.
  int status;
  std::string stdout_has;  // "" when stdout must be empty
  std::string stderr_has;  // "" when stderr must be empty
  std::string jq_filter;   // "" when stdout is not JSON
  // In the file's own one-byte characters, not in the UTF-8 of the command line: "Ty\xc3\xb6kone
  // 7" is typed and "Ty\x94kone 7" is looked for.
  std::string saved;       // a description that must then be in the results file
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ModeCase. Without it a failure would print the parameter as raw bytes.
void PrintTo(const ModeCase& c, std::ostream* os) {
  *os << c.name;
}

class TerminalModesE2eTest : public ::testing::TestWithParam<ModeCase> {};

// Two exports of the real measuring mode, a.json and b.json, in a new folder of the run's.
void measureTwoExportsInto(const testing::TempDir& run, const std::string& folder) {
  std::filesystem::create_directory(run.file(folder));
  for (const char* name : {"a.json", "b.json"}) {
    const Ran measured = runProgram(
        run, {"--measure", "--warmup=0", "--runs=6", "--export-json=" + folder + "/" + name});
    ASSERT_EQ(measured.status, 0) << measured.err;
  }
}

// The folder's results file read back holds the two records it began with, and the one saved
// (none for "") beside them.
void expectTheTwoRecordsAnd(const testing::ReadBack& back, const std::string& saved) {
  std::vector<std::string> expected{"Nopea", "Hidas"};
  if (!saved.empty()) expected.push_back(saved);
  std::vector<std::string> descriptions = back.descriptions;
  std::sort(descriptions.begin(), descriptions.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(descriptions, expected);
}

TEST_P(TerminalModesE2eTest, ExitsWithItsStatusAndPrintsItsOutput) {
  const ModeCase& c = GetParam();
  testing::TempDir run;
  if (!c.results_file.empty()) {
    // The folder lies in the run folder, where the program starts, so the relative "-C tulokset"
    // of the cases leads to it.
    std::filesystem::create_directory(run.file("tulokset"));
    run.write("tulokset/vekaro42.dat", c.results_file);
  }
  const Ran ran = runProgram(run, c.arguments);
  // Stops the test here after a timeout, because the next line dereferences the optional.
  ASSERT_TRUE(ran.status.has_value()) << "the program did not end";
  EXPECT_EQ(*ran.status, c.status) << ran.err;
  // Nothing expected is compared as equality, since a search for "" would succeed in any output.
  // Otherwise a part of the text is enough, which leaves measured times and layout free to vary.
  if (c.stdout_has.empty()) {
    EXPECT_EQ(ran.out, "");
  } else {
    EXPECT_NE(ran.out.find(c.stdout_has), std::string::npos) << ran.out;
  }
  if (c.stderr_has.empty()) {
    EXPECT_EQ(ran.err, "");
  } else {
    EXPECT_NE(ran.err.find(c.stderr_has), std::string::npos) << ran.err;
  }
  if (!c.jq_filter.empty()) {
    // jq reads the output file itself, so the whole of standard output must be JSON; one stray
    // line of text among it would break the parse.
    EXPECT_TRUE(jqHolds(run.file("program.out"), c.jq_filter)) << c.jq_filter << "\n" << ran.out;
  }
  if (!c.saved.empty()) {
    const testing::ReadBack back = testing::readBack(run.file("tulokset"));
    // The end marker is checked too, because a save that appended its record but lost the closing
    // empty line would still show the description.
    EXPECT_TRUE(back.endMarkerFound) << back.failure;
    EXPECT_NE(std::find(back.descriptions.begin(), back.descriptions.end(), c.saved),
              back.descriptions.end());
  }
}

// Four phases, each with its minimum, median and maximum in order and one sample a counted run,
// the same for the whole run, and the classic figures of the results screen.
std::string measuredJson(int counted_runs) {
  const std::string runs = std::to_string(counted_runs);
  // Applied with a phase or the total as its input, so the same text serves both. The outer
  // parentheses keep its chain of "and" together wherever it is inserted. Ties are allowed between
  // minimum, median and maximum: with one counted run all three are the same sample.
  const std::string summary =
      "(.min_ms <= .median_ms and .median_ms <= .max_ms and (.samples_ms | length) == " + runs +
      " and .spread_pct >= 0)";
  // The result is an open chain of "and", so a case can append conditions of its own, as in
  // measuredJson(1) + " and .warmup == null". Warm-up runs do not count: with --runs=4 and one
  // warm-up, .runs and each samples_ms length must be 4, not 5.
  return ".runs == " + runs + " and (.phases | length) == 4 and ([.phases[].phase] == [1,2,3,4])" +
         " and all(.phases[]; " + summary + ") and (.total | " + summary + ")" +
         " and (.classic | has(\"phase1\") and has(\"phase4\") and has(\"total\"))" +
         " and (.context.processors > 0) and (.version | type) == \"string\"";
}

// Two whole records and the empty line that ends the file. Another record can be put in front of
// it as it stands, but not behind it. The totals 10 and 20 give easy ratios: the fastest total
// divided by the record's own, so 10/10 = 1 and 10/20 = 0.5.
const std::string kTwoRecords = testing::recordBytes("Nopea", {"1", "2", "3", "4", "10"}) +
                                testing::recordBytes("Hidas", {"1", "2", "3", "4", "20"}) + "\r\n";

INSTANTIATE_TEST_SUITE_P(
    Lines, TerminalModesE2eTest,
    ::testing::Values(
        ModeCase{"measureAsATable",
                 {"--measure", "--runs=2"},
                 "",
                 0,
                 "Phase 1: Calculations",
                 "",
                 "",
                 ""},
        ModeCase{"measureOneRunAsJson",
                 {"--measure", "--warmup=0", "--runs=1", "--json"},
                 "",
                 0,
                 "\"phases\"",
                 "",
                 measuredJson(1) + " and .warmup == null",
                 ""},
        ModeCase{"measureWithAWarmUpAsJson",
                 {"--measure", "--runs=4", "--json"},
                 "",
                 0,
                 "\"phases\"",
                 "",
                 measuredJson(4) + " and (.warmup.total_ms > 0) and .warmup_runs == 1",
                 ""},
        ModeCase{"measureAndSaveIntoAFolder",
                 {"--measure", "--runs=2", "--save=Ty\xc3\xb6kone 7", "-C", "tulokset"},
                 kTwoRecords,
                 0,
                 "Whole run",
                 "nopeustesti: the result was saved into tulokset/vekaro42.dat",
                 "",
                 "Ty\x94kone 7"},
        ModeCase{"refusedDescriptionRunsNothing",
                 {"--measure", "--save=v1.0"},
                 "",
                 2,
                 "",
                 "invalid description 'v1.0'",
                 "",
                 ""},
        ModeCase{"tooLongDescription",
                 {"--measure", "--save=" + std::string(21, 'x')},
                 "",
                 2,
                 "",
                 "1 to 20 characters",
                 "",
                 ""},
        ModeCase{"noRuns", {"--measure", "--runs=0"}, "", 2, "", "invalid number of runs", "", ""},
        ModeCase{"runsAfterABlank",
                 {"--measure", "--runs= 1"},
                 "",
                 2,
                 "",
                 "invalid number of runs ' 1'",
                 "",
                 ""},
        ModeCase{"lockWaitWithTable",
                 {"--table", "--lock-wait=5"},
                 "",
                 2,
                 "",
                 "--lock-wait and --table cannot be used together",
                 "",
                 ""},
        ModeCase{"folderThatIsAFile",
                 {"--measure", "--runs=1", "--save=Kone", "-C", "tulokset/vekaro42.dat"},
                 kTwoRecords,
                 1,
                 "",
                 "nopeustesti:",
                 "",
                 ""},
        ModeCase{
            "tableOfAFolder", {"--table", "-C", "tulokset"}, kTwoRecords, 0, "Hidas", "", "", ""},
        ModeCase{"tableAsJson",
                 {"--table", "--json", "-C", "tulokset"},
                 kTwoRecords,
                 0,
                 "\"Nopea\"",
                 "",
                 ".schema_version == 1 and (.results | length) == 2 and "
                 ".results[0].description == \"Nopea\" and .results[1].total_s == 20 and "
                 ".results[1].speed_ratio == 0.5",
                 ""},
        // The messages name the file as the user did.
        ModeCase{"tableOfADamagedFile",
                 {"--table", "--json", "-C", "tulokset"},
                 testing::recordBytes("Nopea", {"1", "2", "3", "4", "10"}) + "Kesken\r\n 1 \r\n",
                 1,
                 "\"Nopea\"",
                 "nopeustesti: tulokset/vekaro42.dat is damaged after 1 record",
                 "(.results | length) == 1",
                 ""},
        ModeCase{"tableOfANumberTooLargeForASingle",
                 {"--table", "--json", "-C", "tulokset/"},
                 testing::recordBytes("Nopea", {"1", "2", "3", "4", "10"}) +
                     testing::recordBytes("Iso", {"1", "2", "3", "4", "1E39"}) + "\r\n",
                 1,
                 "\"Nopea\"",
                 "nopeustesti: tulokset/vekaro42.dat is damaged after 1 record (record 2: "
                 "overflow)",
                 "(.results | length) == 1",
                 ""},
        ModeCase{"tableWithAZeroTotal",
                 {"--table", "--json", "-C", "tulokset"},
                 testing::recordBytes("Nolla", {"1", "2", "3", "4", "0"}) + kTwoRecords,
                 0,
                 "\"Nolla\"",
                 "",
                 "(.results | length) == 3 and .results[0].speed_ratio == null and "
                 ".results[1].speed_ratio == 1 and .results[2].speed_ratio == 0.5",
                 ""},
        ModeCase{"tableOfAFileWithoutItsLastLineEnd",
                 {"--table", "-C", "tulokset"},
                 testing::recordBytes("Nopea", {"1", "2", "3", "4", "10"}) +
                     "Hidas\r\n 1 \r\n 2 \r\n 3 \r\n 4 \r\n 2",
                 0,
                 "Hidas",
                 "nopeustesti: the last line of tulokset/vekaro42.dat has no line end",
                 "",
                 ""},
        ModeCase{"tableInTheCurrentFolder",
                 {"--table"},
                 "",
                 0,
                 "Machine",
                 "nopeustesti: no saved results: vekaro42.dat does not exist",
                 "",
                 ""},
        ModeCase{"jsonAlone",
                 {"--json"},
                 "",
                 2,
                 "",
                 "--json needs --measure, --table or --compare",
                 "",
                 ""},
        ModeCase{
            "bothModes", {"--measure", "--table"}, "", 2, "", "cannot be used together", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// --data-home names the file by the data home's full path.
TEST(TerminalModesE2eTest, TableOfTheDataHomeNamesItsFolder) {
  testing::TempDir run;
  // Not created beforehand, so the expected message is that of a first use: no results yet, which
  // is no error and gives status 0.
  const std::string data_home = run.file("jaettu");
  ChildOptions options = withoutDisplay(run, "program");
  options.environment["XDG_DATA_HOME"] = data_home;
  ChildProcess program{{NOPEUSTESTI_BINARY, "--table", "--data-home"}, options};
  EXPECT_EQ(program.waitForExit(kTimeout), 0);
  // Compared whole, so a further warning on standard error would fail the test as well.
  EXPECT_EQ(
      readWholeFile(run.file("program.err")),
      "nopeustesti: no saved results: " + data_home + "/nopeustesti/vekaro42.dat does not exist\n");
}

// Standard output on a full disk, closed, or a pipe that nobody reads any more: every mode that
// prints ends with 1 and says so as the GNU tools do. A save asked for still happens.
struct WriteErrorCase {
  std::string name;
  std::vector<std::string> arguments;
  StandardOutput output;  // StandardOutput::File is /dev/full
  std::string saved;      // a description that must then be in the results file, "" for none
};

// The reason each kind of standard output gives for the write error.
std::string writeErrorOf(StandardOutput output) {
  switch (output) {
    case StandardOutput::File:
      return "No space left on device";
    case StandardOutput::Closed:
      return "Bad file descriptor";
    case StandardOutput::PipeWithoutReader:
      return "Broken pipe";
  }
  return "";
}

void PrintTo(const WriteErrorCase& c, std::ostream* os) {
  *os << c.name;
}

class WriteErrorE2eTest : public ::testing::TestWithParam<WriteErrorCase> {};

TEST_P(WriteErrorE2eTest, EndsWithOneAndSaysSo) {
  const WriteErrorCase& c = GetParam();
  testing::TempDir run;
  std::filesystem::create_directory(run.file("tulokset"));
  run.write("tulokset/vekaro42.dat", kTwoRecords);
  ChildOptions options = withoutDisplay(run, "program");
  options.stdout_path = "/dev/full";
  options.standard_output = c.output;
  const Ran ran = runWith(run, c.arguments, options, "program");
  ASSERT_TRUE(ran.status.has_value()) << "the program did not end";
  EXPECT_EQ(*ran.status, 1);
  // A save asked for still happens, and says so before the write error.
  const std::string saved =
      c.saved.empty() ? "" : "nopeustesti: the result was saved into tulokset/vekaro42.dat\n";
  EXPECT_EQ(ran.err, saved + "nopeustesti: write error: " + writeErrorOf(c.output) + "\n");
  const testing::ReadBack back = testing::readBack(run.file("tulokset"));
  EXPECT_TRUE(back.endMarkerFound) << back.failure;
  expectTheTwoRecordsAnd(back, c.saved);
}

std::vector<WriteErrorCase> writeErrorCases() {
  const std::vector<std::pair<const char*, std::vector<std::string>>> lines{
      {"Help", {"--help"}},
      {"Version", {"--version"}},
      {"Table", {"--table", "-C", "tulokset"}},
      {"TableAsJson", {"--table", "--json", "-C", "tulokset"}},
      {"Measure", {"--measure", "--runs=2"}},
      {"MeasureAsJson", {"--measure", "--runs=2", "--json"}},
      {"MeasureAndSave", {"--measure", "--runs=2", "--save=Mitattu", "-C", "tulokset"}},
  };
  const std::vector<std::pair<const char*, StandardOutput>> outputs{
      {"ToFullDisk", StandardOutput::File},
      {"ToClosedOutput", StandardOutput::Closed},
      {"ToPipeWithoutReader", StandardOutput::PipeWithoutReader},
  };
  std::vector<WriteErrorCase> cases;
  for (const auto& [to, output] : outputs) {
    for (const auto& [name, arguments] : lines) {
      const bool saves = std::string(name) == "MeasureAndSave";
      cases.push_back({std::string(name) + to, arguments, output, saves ? "Mitattu" : ""});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Lines, WriteErrorE2eTest, ::testing::ValuesIn(writeErrorCases()),
                         [](const auto& info) { return info.param.name; });

// --data-home where HOME gives no folder: an error, and nothing is made under the directory the
// program was started in.
struct DataHomeCase {
  const char* name;
  // An empty value and nullopt are different cases: HOME="" is set but useless, while nullopt
  // takes the variable out of the environment, so that one inherited from the tester's session
  // cannot decide the result.
  std::map<std::string, std::optional<std::string>> environment;  // "{tmp}" the test's folder
  int status;
  std::string stderr_has;
  std::string folder;  // made for the results file, under {tmp}; "" for none
};

void PrintTo(const DataHomeCase& c, std::ostream* os) {
  *os << c.name;
}

class DataHomeE2eTest : public ::testing::TestWithParam<DataHomeCase> {};

// The full text with its line end, expected for each case in which neither variable holds an
// absolute path.
const std::string kNoHome =
    "nopeustesti: cannot find the folder for --data-home: HOME must be an absolute path, or "
    "XDG_DATA_HOME one\n";

TEST_P(DataHomeE2eTest, NeedsAnAbsoluteHome) {
  const DataHomeCase& c = GetParam();
  testing::TempDir run;
  // An empty folder of its own to start in, apart from the run folder that receives the output
  // files. A relative HOME wrongly used as it stands would leave something here, for example
  // "koti".
  std::filesystem::create_directory(run.file("work"));
  ChildOptions options = withoutDisplay(run, "program");
  options.working_directory = run.file("work");
  for (const auto& [name, value] : c.environment) {
    std::optional<std::string> expanded = value;
    // The test's folder is not known when the parameters are written, so the five characters
    // "{tmp}" are replaced now: "{tmp}/koti" becomes the run folder's path followed by "/koti".
    // The change is made on a copy, as the parameter is const. nullopt passes through untouched
    // and still means removal.
    if (expanded && expanded->starts_with("{tmp}")) expanded->replace(0, 5, run.path());
    options.environment[name] = expanded;
  }
  const Ran ran = runWith(run, {"--table", "--data-home"}, options, "program");
  ASSERT_TRUE(ran.status.has_value()) << "the program did not end";
  EXPECT_EQ(*ran.status, c.status) << ran.err;
  EXPECT_NE(ran.err.find(c.stderr_has), std::string::npos) << ran.err;
  // Checked for the successful cases too: an absolute path must not leave traces in the starting
  // folder either.
  EXPECT_TRUE(std::filesystem::is_empty(run.file("work"))) << "made a folder where it started";
  if (!c.folder.empty()) {
    // The folder is made although --table just reads and there is no results file in it yet.
    EXPECT_TRUE(std::filesystem::is_directory(run.file(c.folder)));
  }
}

// An absolute XDG_DATA_HOME is enough even beside a relative HOME, and the results folder is then
// directly below it. Without XDG_DATA_HOME an absolute HOME gives .local/share/nopeustesti under
// it. A relative XDG_DATA_HOME does not help a relative HOME.
INSTANTIATE_TEST_SUITE_P(
    Environments, DataHomeE2eTest,
    ::testing::Values(
        DataHomeCase{"emptyHome", {{"HOME", ""}, {"XDG_DATA_HOME", std::nullopt}}, 1, kNoHome, ""},
        DataHomeCase{
            "relativeHome", {{"HOME", "koti"}, {"XDG_DATA_HOME", std::nullopt}}, 1, kNoHome, ""},
        DataHomeCase{"relativeHomeAndXdgDataHome",
                     {{"HOME", "koti"}, {"XDG_DATA_HOME", "data"}},
                     1,
                     kNoHome,
                     ""},
        DataHomeCase{"relativeHomeWithAnAbsoluteXdgDataHome",
                     {{"HOME", "koti"}, {"XDG_DATA_HOME", "{tmp}/data"}},
                     0,
                     "no saved results",
                     "data/nopeustesti"},
        DataHomeCase{"absoluteHome",
                     {{"HOME", "{tmp}/koti"}, {"XDG_DATA_HOME", std::nullopt}},
                     0,
                     "no saved results",
                     "koti/.local/share/nopeustesti"}),
    [](const auto& info) { return std::string(info.param.name); });

// Another machine's save holds the shared file longer than --lock-wait: the save fails and the
// message names the file as the line named its folder.
TEST(TerminalModesE2eTest, ALockHeldLongerThanTheWaitFailsTheSave) {
  testing::TempDir run;
  std::filesystem::create_directory(run.file("tulokset"));
  run.write("tulokset/vekaro42.dat", kTwoRecords);
  // Holds the lock until the end of the test, so it outlasts the program's whole wait of 0.2
  // seconds. It is declared after the run folder and so released before that folder goes.
  const testing::HeldLock other_save(run.file("tulokset/vekaro42.dat"));
  // Without the lock the save would simply succeed, and the failures below would point at the
  // program instead of at the setup.
  ASSERT_TRUE(other_save.held());
  const Ran ran = runProgram(
      run, {"--measure", "--runs=1", "--save=Kone", "--lock-wait=0.2", "-C", "tulokset"});
  ASSERT_TRUE(ran.status.has_value()) << "the program did not end";
  EXPECT_EQ(*ran.status, 1);
  // The measurement is still reported: a save that fails must not cost the user the figures.
  EXPECT_NE(ran.out.find("Whole run"), std::string::npos) << ran.out;
  EXPECT_NE(ran.err.find("nopeustesti: the result was not saved into tulokset/vekaro42.dat: file "
                         "locked by another save\n"),
            std::string::npos)
      << ran.err;
  // Byte for byte, so a partly written record or a moved end marker would show.
  EXPECT_EQ(run.read("tulokset/vekaro42.dat"), kTwoRecords);
}

// Two results files joined, the first ended by an old editor's byte 26 (Ctrl-Z): the save is
// refused with the reason and leaves the file as it was, and the table lists the records before
// the byte and says that records follow it. As the file's last byte it ends the file.
TEST(TerminalModesE2eTest, AByte26WithRecordsBehindItStopsTheSaveAndIsToldByTheTable) {
  const std::string joined = testing::recordBytes("Nopea", {"1", "2", "3", "4", "10"}) +
                             "\r\n\x1a" +
                             testing::recordBytes("Takana", {"1", "2", "3", "4", "20"}) + "\r\n";
  testing::TempDir run;
  std::filesystem::create_directory(run.file("tulokset"));
  run.write("tulokset/vekaro42.dat", joined);

  const Ran saved = runProgram(run, {"--measure", "--runs=1", "--save=Kone", "-C", "tulokset"});
  ASSERT_TRUE(saved.status.has_value()) << "the program did not end";
  EXPECT_EQ(*saved.status, 1);
  EXPECT_NE(saved.err.find("nopeustesti: the result was not saved into tulokset/vekaro42.dat: a "
                           "byte 26 at line 8 with records behind it\n"),
            std::string::npos)
      << saved.err;
  EXPECT_EQ(run.read("tulokset/vekaro42.dat"), joined);
  EXPECT_FALSE(run.exists("tulokset/valiaik.tmp"));

  const Ran listed = runProgram(run, {"--table", "-C", "tulokset"}, "table");
  ASSERT_TRUE(listed.status.has_value()) << "the program did not end";
  EXPECT_EQ(*listed.status, 1);
  EXPECT_NE(listed.out.find("Nopea"), std::string::npos) << listed.out;
  EXPECT_EQ(listed.out.find("Takana"), std::string::npos) << listed.out;
  EXPECT_NE(listed.err.find("tulokset/vekaro42.dat is damaged after 1 record (a byte 26 at line 8 "
                            "with records behind it)"),
            std::string::npos)
      << listed.err;

  const std::string ended = kTwoRecords + "\x1a";
  run.write("tulokset/vekaro42.dat", ended);
  const Ran ended_save =
      runProgram(run, {"--measure", "--runs=1", "--save=Kone", "-C", "tulokset"}, "ended");
  ASSERT_TRUE(ended_save.status.has_value()) << "the program did not end";
  EXPECT_EQ(*ended_save.status, 0) << ended_save.err;
  const std::string after = run.read("tulokset/vekaro42.dat");
  EXPECT_NE(after.find("Kone\r\n"), std::string::npos) << after;
  EXPECT_NE(after.find(kTwoRecords.substr(0, kTwoRecords.size() - 2)), std::string::npos) << after;
  EXPECT_EQ(after.find('\x1a'), std::string::npos) << after;
  const Ran ended_table = runProgram(run, {"--table", "-C", "tulokset"}, "ended_table");
  ASSERT_TRUE(ended_table.status.has_value()) << "the program did not end";
  EXPECT_EQ(*ended_table.status, 0);
  EXPECT_EQ(ended_table.err, "");
}

// Ctrl-C, SIGTERM (as from kill or a service manager) and SIGHUP (as from a dropped ssh
// connection) during a long measurement: the program stops after the run under way, reports the
// runs finished as cut short, writes no export and saves nothing, leaves no temporary file, and
// exits with 128 + the signal.
class SignalDuringTheRunsE2eTest : public ::testing::TestWithParam<int> {};

TEST_P(SignalDuringTheRunsE2eTest, ReportsTheRunsFinishedAndWritesNothing) {
  const int signal = GetParam();
  testing::TempDir run;
  std::filesystem::create_directory(run.file("tulokset"));
  run.write("tulokset/vekaro42.dat", kTwoRecords);
  ChildProcess program{{NOPEUSTESTI_BINARY, "--measure", "--runs=100000", "--json",
                        "--export-csv=ajot.csv", "--save=Kone", "-C", "tulokset"},
                       withoutDisplay(run, "program")};
#ifdef NOPEUSTESTI_SANITIZED
  std::this_thread::sleep_for(8s);  // a run takes a second or more under the sanitizers
#else
  std::this_thread::sleep_for(1500ms);  // the warm-up and a few counted runs
#endif
  ASSERT_TRUE(program.running()) << readWholeFile(run.file("program.err"));
  EXPECT_EQ(program.stop(signal, kTimeout), 128 + signal);
  EXPECT_TRUE(
      jqHolds(run.file("program.out"),
              ".cut_short == true and .runs >= 1 and (.total.samples_ms | length) == .runs"))
      << readWholeFile(run.file("program.out"));
  EXPECT_EQ(testing::namesIn(run.file("tulokset")), (std::vector<std::string>{"vekaro42.dat"}));
  EXPECT_EQ(run.read("tulokset/vekaro42.dat"), kTwoRecords);
  EXPECT_EQ(readWholeFile(run.file("program.err")), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalDuringTheRunsE2eTest,
                         ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// A signal that comes while a file is put on the disk (injected by strace at the first fsync,
// which is the first export's or, without exports, the save's): the file under way is finished
// whole, nothing further is written, no temporary file stays, and the status is 128 + the signal.
struct SignalAtSyncCase {
  const char* name;
  int signal;
  std::vector<std::string> arguments;  // after --measure --runs=2 --warmup=0 -C tulokset
  std::vector<std::string> files;      // what the folder then holds
  std::string saved;                   // the record then saved first, "" for none
};

void PrintTo(const SignalAtSyncCase& c, std::ostream* os) {
  *os << c.name;
}

class SignalAtSyncE2eTest : public ::testing::TestWithParam<SignalAtSyncCase> {};

TEST_P(SignalAtSyncE2eTest, FinishesTheFileUnderWayAndBeginsNoOther) {
  const SignalAtSyncCase& c = GetParam();
  if (std::system("strace -o /dev/null true > /dev/null 2>&1") != 0) {
    GTEST_SKIP() << "strace is missing or may not trace here";
  }
  testing::TempDir run;
  std::filesystem::create_directory(run.file("tulokset"));
  run.write("tulokset/vekaro42.dat", kTwoRecords);
  std::vector<std::string> arguments{"--measure", "--runs=2", "--warmup=0", "-C", "tulokset"};
  arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
  const std::string injected =
      std::string("inject=fsync:signal=") + sigabbrev_np(c.signal) + ":when=1";
  const Ran ran = runWith(run, arguments, withoutDisplay(run, "program"), "program",
                          {"/usr/bin/strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=fsync",
                           "-e", injected, "--"});
  ASSERT_TRUE(ran.status.has_value()) << "the program did not end";
  EXPECT_EQ(*ran.status, 128 + c.signal) << ran.err;
  EXPECT_NE(ran.out.find("Whole run"), std::string::npos) << ran.out;
  EXPECT_EQ(testing::namesIn(run.file("tulokset")), c.files);
  if (std::find(c.files.begin(), c.files.end(), "m.json") != c.files.end()) {
    EXPECT_TRUE(jqHolds(run.file("tulokset/m.json"), ".runs == 2")) << run.read("tulokset/m.json");
  }
  const testing::ReadBack back = testing::readBack(run.file("tulokset"));
  ASSERT_TRUE(back.endMarkerFound) << back.failure;
  expectTheTwoRecordsAnd(back, c.saved);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SignalAtSyncE2eTest,
    ::testing::Values(
        SignalAtSyncCase{"sigtermAtTheFirstExport",
                         SIGTERM,
                         {"--export-json=m.json", "--export-csv=m.csv", "--save=Kone"},
                         {"m.json", "vekaro42.dat"},
                         ""},
        SignalAtSyncCase{"sighupAtTheFirstExport",
                         SIGHUP,
                         {"--export-json=m.json", "--save=Kone"},
                         {"m.json", "vekaro42.dat"},
                         ""},
        SignalAtSyncCase{"sigintAtTheFirstExport",
                         SIGINT,
                         {"--export-json=m.json", "--export-markdown=m.md"},
                         {"m.json", "vekaro42.dat"},
                         ""},
        SignalAtSyncCase{"sigtermAtTheSave", SIGTERM, {"--save=Kone"}, {"vekaro42.dat"}, "Kone"},
        SignalAtSyncCase{"sighupAtTheSave", SIGHUP, {"--save=Kone"}, {"vekaro42.dat"}, "Kone"}),
    [](const auto& info) { return std::string(info.param.name); });

// The comparison's chart under a signal at its fsync: the chart is finished whole, no temporary
// file stays beside it, and the status is 128 + the signal.
TEST(TerminalModesE2eTest, ASignalWhileTheChartIsWrittenLeavesItWhole) {
  if (std::system("strace -o /dev/null true > /dev/null 2>&1") != 0) {
    GTEST_SKIP() << "strace is missing or may not trace here";
  }
  testing::TempDir run;
  ASSERT_NO_FATAL_FAILURE(measureTwoExportsInto(run, "vienti"));
  std::filesystem::create_directory(run.file("kuva"));
  const Ran ran = runWith(run, {"--compare", "--plot=kuva/c.svg", "vienti"},
                          withoutDisplay(run, "program"), "program",
                          {"/usr/bin/strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=fsync",
                           "-e", "inject=fsync:signal=SIGTERM:when=1", "--"});
  ASSERT_TRUE(ran.status.has_value()) << "the program did not end";
  EXPECT_EQ(*ran.status, 128 + SIGTERM) << ran.err;
  EXPECT_EQ(testing::namesIn(run.file("kuva")), std::vector<std::string>{"c.svg"});
  const std::string svg = readWholeFile(run.file("kuva/c.svg"));
  EXPECT_NE(svg.find("</svg>"), std::string::npos) << svg.size() << " bytes";
}

// All three exports in one invocation, each a whole file: the JSON parses, the CSV has a row per
// counted run, the Markdown a table row per figure.
TEST(TerminalModesE2eTest, AllThreeExportsAtOnce) {
  testing::TempDir run;
  const Ran ran = runProgram(run, {"--measure", "--runs=3", "--export-json=m.json",
                                   "--export-csv=m.csv", "--export-markdown=m.md"});
  ASSERT_EQ(ran.status, 0) << ran.err;
  EXPECT_NE(ran.out.find("Whole run"), std::string::npos) << ran.out;  // the report stays
  // The warnings may be an empty list, for which all(...) is true; how steady the machine was must
  // not decide the test.
  EXPECT_TRUE(jqHolds(run.file("m.json"),
                      ".schema_version == 1 and .runs == 3 and .warmup_runs == 1 and "
                      "(.host | type) == \"string\" and (.timestamp | test(\"Z$\")) and "
                      "(.phases | length) == 4 and all(.phases[]; (.samples_ms | length) == 3) "
                      "and (.warnings | all(has(\"code\") and has(\"message\")))"));
  const std::string csv = readWholeFile(run.file("m.csv"));
  // One header line and three rows, each closed by a line end: 1 + 3 = 4. A last row without its
  // line end would give 3.
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 4) << csv;
  const std::string markdown = readWholeFile(run.file("m.md"));
  // Counts table rows by their bars: seven rows of eight bars are 56, and 56 / 8 = 7. That fits
  // four phases and the whole run under the header and separator rows. The division rounds down,
  // so 56 to 63 bars pass.
  EXPECT_EQ(std::count(markdown.begin(), markdown.end(), '|') / 8, 7) << markdown;
}

// Exports made by the real measuring mode, compared as text, JSON and a chart of each kind.
TEST(TerminalModesE2eTest, ExportsOfTheMeasuringModeCompare) {
  testing::TempDir run;
  ASSERT_NO_FATAL_FAILURE(measureTwoExportsInto(run, "vienti"));
  const Ran json = runProgram(run, {"--compare", "--json", "--no-pool", "vienti"});
  ASSERT_EQ(json.status, 0) << json.err;
  run.write("compare.json", json.out);
  EXPECT_TRUE(jqHolds(run.file("compare.json"),
                      "(.entries | length) == 2 and .entries[0].total.speed_ratio == 1 and "
                      "(.entries[1].total.speed_ratio > 0) and (.entries[1].phases | length) == 4"))
      << json.out;
  const Ran text = runProgram(run, {"--compare", "vienti/a.json", "vienti/b.json"});
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("Whole run"), std::string::npos) << text.out;
  for (const char* chart : {"c.png", "c.svg", "c.pdf"}) {
    const Ran drawn = runProgram(run, {"--compare", std::string("--plot=") + run.file(chart),
                                       "vienti/a.json", "vienti/b.json"});
    EXPECT_EQ(drawn.status, 0) << chart << drawn.err;
    EXPECT_GT(std::filesystem::file_size(run.file(chart)), 1000u) << chart;
  }
  // Not an export: one message naming it, exit 1.
  run.write("vienti/huono.json", "{ei json");
  const Ran bad = runProgram(run, {"--compare", "vienti"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("huono.json"), std::string::npos) << bad.err;
}

// Eight machines measuring into one shared folder at the same moment.
TEST(TerminalModesE2eTest, EightMeasurementsSavingAtOnceAllLand) {
  testing::TempDir run;
  // Left empty: there is no results file yet, so the programs also compete to create it.
  std::filesystem::create_directory(run.file("jaettu"));
  // Each program starts when its ChildProcess is made, so the loop has all eight under way before
  // the first wait. Through the pointers the objects stay where they are while the vector grows.
  std::vector<std::unique_ptr<ChildProcess>> programs;
  for (int n = 1; n <= 8; ++n) {
    // A name for each, so that the eight do not write into one another's output files in the
    // shared run folder.
    const std::string name = "kone" + std::to_string(n);
    programs.push_back(std::make_unique<ChildProcess>(
        std::vector<std::string>{NOPEUSTESTI_BINARY, "--measure", "--runs=1",
                                 "--save=Kone " + std::to_string(n), "-C", "jaettu"},
        withoutDisplay(run, name)));
  }
  // The limit applies to each wait in turn. While one program is waited for the others go on, so
  // later waits are usually short.
  for (auto& program : programs) EXPECT_EQ(program->waitForExit(kTimeout), 0);
  const testing::ReadBack back = testing::readBack(run.file("jaettu"));
  ASSERT_TRUE(back.endMarkerFound) << back.failure;
  std::vector<std::string> descriptions = back.descriptions;
  std::sort(descriptions.begin(), descriptions.end());
  // The order in which the saves land is open, hence the sort; with one-digit numbers the text
  // order is also the number order. A record overwritten by another save would be missing here,
  // and one written twice would make the list too long.
  EXPECT_EQ(descriptions, (std::vector<std::string>{"Kone 1", "Kone 2", "Kone 3", "Kone 4",
                                                    "Kone 5", "Kone 6", "Kone 7", "Kone 8"}));
}

}  // namespace
}  // namespace nopeustesti::e2e
