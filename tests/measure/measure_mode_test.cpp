/*
 * Runs whole measurements with very small plans in temporary folders and checks what a user would
 * see of them: the exit status, both output streams and the files left behind. Each test fills a
 * MeasureRequest and passes it to measure(), which captures the streams, and then searches the
 * text or reads the files back. Reports and exports are checked first, then saves into
 * vekaro42.dat that succeed, and last the saves that must fail with a message naming the file. A
 * plan is written as warm-up runs first and counted runs second, so {1, 2} is one warm-up run and
 * two counted ones.
 */
#include "measure/measure_mode.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run_data/precise_seconds.h"
#include "support/captured_output.h"
#include "support/held_lock.h"
#include "support/results_file.h"
#include "support/temp_dir.h"

namespace nopeustesti::testing {
namespace {

using Printed = CapturedOutput;

// The streams go to runMeasurement as arguments, so its report and its errors are captured apart
// from each other.
Printed measure(const MeasureRequest& request) {
  return captureOutput(
      [&](std::FILE* out, std::FILE* err) { return runMeasurement(request, out, err); });
}

// The search resumes one character after the start of a match, so overlapping matches count too:
// "aa" is in "aaa" twice. An empty part would count one more than the text's length.
int occurrences(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

TEST(Measurement, PrintsEveryPhaseAndTheWholeRun) {
  TempDir dir;
  MeasureRequest request;
  request.plan = {1, 2};
  request.folder = dir.path();
  const Printed printed = measure(request);
  EXPECT_EQ(printed.status, 0);
  for (const char* label :
       {"Phase 1: Calculations", "Phase 2: Graphics drawing", "Phase 3: Program execution",
        "Phase 4: Text writing", "Whole run", "Processor:", "median"}) {
    EXPECT_NE(printed.out.find(label), std::string::npos) << label << "\n" << printed.out;
  }
  EXPECT_NE(printed.out.find("2 runs (and 1 warm-up run that was not counted)"), std::string::npos);
  EXPECT_FALSE(dir.exists("vekaro42.dat"));  // nothing saved unless asked
  // Standard error is no terminal here: no progress.
  EXPECT_EQ(printed.err, "");
}

TEST(Measurement, JsonHasOneSampleAPhaseForEveryCountedRun) {
  TempDir dir;
  MeasureRequest request;
  request.plan = {1, 3};
  request.format = OutputFormat::Json;
  request.folder = dir.path();
  const Printed printed = measure(request);
  EXPECT_EQ(printed.status, 0);
  EXPECT_NE(printed.out.find("\"runs\": 3,"), std::string::npos) << printed.out;
  EXPECT_EQ(occurrences(printed.out, "\"phase\": "), 4);
  // One array more than there are phases, because the whole run has samples of its own.
  EXPECT_EQ(occurrences(printed.out, "\"samples_ms\": ["), 5);
  // Three samples: two commas inside each of the five arrays.
  std::size_t at = 0;
  // Each round continues from the closing bracket of the array just counted, so no array is
  // counted twice. Without a bracket, end is npos and the next search ends the loop.
  while ((at = printed.out.find("\"samples_ms\": [", at)) != std::string::npos) {
    const std::size_t end = printed.out.find(']', at);
    EXPECT_EQ(occurrences(printed.out.substr(at, end - at), ","), 2);
    at = end;
  }
}

TEST(Measurement, SavesTheMedianRunIntoTheResultsFile) {
  TempDir dir;
  // A record already in the file shows that saving keeps it: the new one must come before it
  // below.
  dir.write("vekaro42.dat", numberedRecord(1000) + "\r\n");
  MeasureRequest request;
  request.plan = {0, 1};
  request.folder = dir.path();
  request.save_description = "Mitattu";
  const Printed printed = measure(request);
  EXPECT_EQ(printed.status, 0) << printed.err;
  const ReadBack back = readBack(dir.path());
  ASSERT_TRUE(back.endMarkerFound) << back.failure;
  EXPECT_EQ(back.descriptions, (std::vector<std::string>{"Mitattu", "Kone 1000"}));
}

// The saved record is the counted run whose whole time is the lower middle of the totals, each
// of its own times rounded as a record keeps them: checked against that run's row of the CSV.
TEST(Measurement, SavesTheLowerMiddleRunsOwnTimesPrecisely) {
  TempDir dir;
  MeasureRequest request;
  request.plan = {0, 4};
  request.folder = dir.path();
  request.save_description = "Mitattu";
  // The CSV export is the only view of the single runs here, and it comes from the same
  // measurement as the saved record, so the two can be compared.
  request.exports = {{OutputFormat::Csv, dir.file("ajot.csv")}};
  const Printed printed = measure(request);
  ASSERT_EQ(printed.status, 0) << printed.err;

  std::istringstream csv(dir.read("ajot.csv"));
  std::string line;
  std::getline(csv, line);
  EXPECT_EQ(line, "run,phase1_ms,phase2_ms,phase3_ms,phase4_ms,total_ms");
  std::vector<std::vector<double>> runs;
  while (std::getline(csv, line)) {
    std::vector<double> row;
    std::istringstream fields(line);
    std::string field;
    while (std::getline(fields, field, ',')) row.push_back(std::stod(field));
    ASSERT_EQ(row.size(), 6u) << line;
    // The run number is dropped, which leaves the four phases at 0 to 3 and the total at 4. The
    // size check above has to come first, as the later code indexes these places directly.
    runs.push_back({row.begin() + 1, row.end()});
  }
  ASSERT_EQ(runs.size(), 4u);
  // Sorts run indices instead of the rows, so that a row keeps its own phase times. Totals of 12,
  // 9, 15 and 10 give the order 1, 3, 0, 2, and order[1] is then run 3 with its total of 10.
  std::vector<std::size_t> order{0, 1, 2, 3};
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return runs[a][4] < runs[b][4]; });
  const std::vector<double>& median_run = runs[order[1]];  // the lower of the middle two

  std::istringstream file(dir.read("vekaro42.dat"));
  std::getline(file, line);
  // The file's lines end in CR LF and getline takes only the LF away, so the CR stays in the
  // description. In the figures below strtof stops at it.
  EXPECT_EQ(line, "Mitattu\r");
  for (int k = 0; k < 5; ++k) {
    ASSERT_TRUE(std::getline(file, line));
    // The CSV has milliseconds and the record seconds, hence the division. The comparison has no
    // tolerance: the figure must equal the rounded value exactly, so phase times averaged over
    // runs or taken from another run would show.
    EXPECT_EQ(std::strtof(line.c_str(), nullptr), savedSeconds(median_run[k] / 1000))
        << "figure " << k << ": " << line;
  }
  EXPECT_NE(printed.err.find("the result was saved into vekaro42.dat"), std::string::npos)
      << printed.err;
}

// --warmup and --runs are counted apart: the samples are the counted runs alone.
TEST(Measurement, WarmUpRunsAreNotCounted) {
  // The first plan has no warm-up at all and the second has both kinds, with different counts so
  // that a mix-up of the two would be seen.
  for (const MeasurePlan plan : {MeasurePlan{0, 1}, MeasurePlan{2, 3}}) {
    TempDir dir;
    MeasureRequest request;
    request.plan = plan;
    request.format = OutputFormat::Json;
    request.folder = dir.path();
    const Printed printed = measure(request);
    ASSERT_EQ(printed.status, 0);
    EXPECT_NE(printed.out.find("\"runs\": " + std::to_string(plan.counted_runs) + ","),
              std::string::npos)
        << printed.out;
    EXPECT_NE(printed.out.find("\"warmup_runs\": " + std::to_string(plan.warmup_runs) + ","),
              std::string::npos)
        << printed.out;
    // The null stands in the output only when there were no warm-up runs; with two of them it must
    // be absent.
    EXPECT_EQ(occurrences(printed.out, "\"warmup\": null"), plan.warmup_runs == 0 ? 1 : 0);
  }
}

// Every export written whole, and "-" on standard output in place of the report; an export that
// cannot be written is exit 1 with its reason, and leaves nothing behind.
TEST(Measurement, ExportsAreWrittenWholeOrNotAtAll) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("kansio"));
  MeasureRequest request;
  request.plan = {0, 2};
  request.folder = dir.path();
  // Exports that fail stand among those that succeed: the folder puuttuu does not exist, and
  // kansio is a directory where a file should go. The Markdown one comes after the first failure
  // and must still be written.
  request.exports = {{OutputFormat::Json, dir.file("mittaus.json")},
                     {OutputFormat::Csv, dir.file("puuttuu/ajot.csv")},
                     {OutputFormat::Markdown, "-"},
                     {OutputFormat::Csv, dir.file("kansio")}};
  const Printed printed = measure(request);
  EXPECT_EQ(printed.status, 1);
  EXPECT_EQ(printed.out.rfind("# nopeustesti ", 0), 0u) << printed.out;
  EXPECT_NE(printed.out.find("| --- | ---: |"), std::string::npos) << printed.out;
  const std::string json = dir.read("mittaus.json");
  EXPECT_NE(json.find("\"schema_version\": 1,"), std::string::npos);
  EXPECT_EQ(json.back(), '\n');
  EXPECT_NE(printed.err.find("cannot write " + dir.file("puuttuu/ajot.csv")), std::string::npos)
      << printed.err;
  EXPECT_NE(printed.err.find("cannot write " + dir.file("kansio")), std::string::npos)
      << printed.err;
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("kansio")));
  // Nothing but the one export and the folder: no temporary file stayed.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  // A directory is listed in no particular order, so the names are sorted before they are
  // compared.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"kansio", "mittaus.json"}));
}

TEST(Measurement, AFailedSaveIsExitStatusOneWithTheReason) {
  TempDir dir;
  // A directory under the results file's name makes the save fail although the measurement itself
  // succeeds.
  std::filesystem::create_directory(dir.file("vekaro42.dat"));
  MeasureRequest request;
  request.plan = {0, 1};
  request.folder = dir.path();
  request.save_description = "Mitattu";
  const Printed printed = measure(request);
  EXPECT_EQ(printed.status, 1);
  EXPECT_NE(printed.err.find("not saved"), std::string::npos) << printed.err;
}

// A record cut short in its total: the save gets as far as the copy and fails there, when it
// knows the file it replaces.
const std::string kCutRecord = "Kone\r\n 1 \r\n";

struct ShownFileCase {
  const char* name;
  std::string shown_folder;  // as the user named it
  // vekaro42.dat a link to this, "" for none; "{elsewhere}" is a folder of its own.
  std::string link_target;
  // May hold "{elsewhere}" as well, filled in by the same withFolder call as the link's target.
  std::string results_file;  // how the message names the file
};

// GoogleTest finds this by the argument's namespace and prints the case's name in its messages
// instead of the bytes of the struct.
void PrintTo(const ShownFileCase& c, std::ostream* out) {
  *out << c.name;
}

// The cases are built before any temporary folder exists, so they carry a placeholder that is
// replaced once the test has its folder. Only the first occurrence is replaced, and text without
// one comes back as it was.
std::string withFolder(std::string text, const TempDir& elsewhere) {
  const std::string name = "{elsewhere}";
  const std::size_t at = text.find(name);
  if (at != std::string::npos) text.replace(at, name.size(), elsewhere.path());
  return text;
}

class FailedSaveMessage : public ::testing::TestWithParam<ShownFileCase> {};

TEST_P(FailedSaveMessage, NamesTheResultsFileAsTheUserGaveIt) {
  const ShownFileCase& c = GetParam();
  TempDir dir;
  TempDir elsewhere;
  if (c.link_target.empty()) {
    dir.write("vekaro42.dat", kCutRecord);
  } else {
#ifdef _WIN32
    GTEST_SKIP() << "symbolic links need a privilege on Windows";
#endif
    const std::filesystem::path target = withFolder(c.link_target, elsewhere);
    // A relative link is resolved from the folder the link is in, so the file it leads to is
    // created there: "jaettu/other.dat" becomes jaettu/other.dat under dir.
    const std::filesystem::path file =
        target.is_absolute() ? target : std::filesystem::path(dir.path()) / target;
    std::filesystem::create_directories(file.parent_path());
    // The stream is a temporary, closed at the end of this statement, so the record is on disk
    // before the measurement reads it. Binary mode keeps its line ends as they are.
    std::ofstream(file, std::ios::binary) << kCutRecord;
    std::filesystem::create_symlink(target, dir.file("vekaro42.dat"));
  }
  MeasureRequest request;
  request.plan = {0, 1};
  request.folder = dir.path();
  // Used for the wording alone: files are read and written under folder, so "/mnt/x" need not
  // exist.
  request.shown_folder = c.shown_folder;
  request.save_description = "Mitattu";
  const Printed printed = measure(request);
  EXPECT_EQ(printed.status, 1);
  // The whole of standard error is compared, so any further message would fail the test too.
  EXPECT_EQ(printed.err, "nopeustesti: the result was not saved into " +
                             withFolder(c.results_file, elsewhere) + ": end of file\n");
}

// An empty folder adds no prefix, and one that ends in a slash gets no second one. A relative link
// target is shown under the folder as given, an absolute one as it stands. Control bytes come out
// as octal escapes, so a folder's name cannot send commands to the terminal.
INSTANTIATE_TEST_SUITE_P(
    Folders, FailedSaveMessage,
    ::testing::Values(ShownFileCase{"currentDirectory", "", "", "vekaro42.dat"},
                      ShownFileCase{"givenFolder", "/mnt/x", "", "/mnt/x/vekaro42.dat"},
                      ShownFileCase{"givenFolderWithItsSlash", "tulokset/", "",
                                    "tulokset/vekaro42.dat"},
                      ShownFileCase{"linkInTheFolder", "/mnt/x", "other.dat",
                                    "/mnt/x/vekaro42.dat (a link to /mnt/x/other.dat)"},
                      ShownFileCase{"linkIntoASubfolder", "", "jaettu/other.dat",
                                    "vekaro42.dat (a link to jaettu/other.dat)"},
                      ShownFileCase{"absoluteLink", "tulokset", "{elsewhere}/other.dat",
                                    "tulokset/vekaro42.dat (a link to {elsewhere}/other.dat)"},
                      ShownFileCase{"controlBytesInTheFolder", "a\033]0;X\007", "",
                                    "a\\033]0;X\\007/vekaro42.dat"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Measurement, ALockHeldLongerThanTheWaitFailsTheSaveNamingTheFile) {
  TempDir dir;
  const std::string results = numberedRecord(1000) + "\r\n";
  dir.write("vekaro42.dat", results);
  const HeldLock other_save(dir.file("vekaro42.dat"));
  // Without the lock the save would go through and the checks below would mean nothing. It is held
  // until the test returns, beyond the whole wait.
  ASSERT_TRUE(other_save.held());
  MeasureRequest request;
  request.plan = {0, 1};
  request.folder = dir.path();
  request.shown_folder = "/mnt/jaettu";
  request.save_description = "Mitattu";
  // A short wait, so that the test does not have to sit through a longer one before the save gives
  // up.
  request.lock_wait = std::chrono::milliseconds(200);
  const Printed printed = measure(request);
  EXPECT_EQ(printed.status, 1);
  EXPECT_EQ(printed.err,
            "nopeustesti: the results file stayed locked by another save; try again\n"
            "nopeustesti: the result was not saved into /mnt/jaettu/vekaro42.dat: file locked by "
            "another save\n");
  // A save that never got the lock must leave the earlier records byte for byte as they were.
  EXPECT_EQ(dir.read("vekaro42.dat"), results);
}

}  // namespace
}  // namespace nopeustesti::testing
