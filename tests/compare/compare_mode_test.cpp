// The comparing mode from export files to what it prints, writes and returns. Three machines of
// ten runs, each phase's times evenly spread (given out of order):
//   kone-a (the baseline): phase 1 90 to 99 ms in steps of 1, phase 2 4 to 4.9 (0.1), phase 3
//     2 to 2.36 (0.04), phase 4 1 to 1.18 (0.02); whole runs 97 + 1.16 k ms for k = 0 to 9
//   kone-b: every time 0.4 of kone-a's, so 2.5 times as fast in every figure
//   kone-d: kone-a with phase 1 half a millisecond slower, phases 2 to 4 the same times
// Worked out by hand: the medians are the means of the 5th and 6th sorted times, the intervals
// of ten samples [x(2), x(9)]; kone-b lies wholly below kone-a, p = 2 / C(20, 10); kone-d
// interleaves with kone-a in phase 1 and the whole run and ties it in the others: no
// significant difference.
#include "compare/compare_mode.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "compare/timed_fixtures.h"
#include "support/captured_output.h"
#include "support/export_file.h"
#include "support/messages_in.h"
#include "support/temp_dir.h"

namespace nopeustesti::testing {
namespace {

ExportFixture machineA() {
  ExportFixture fixture;
  fixture.host = "kone-a";
  fixture.phases_ms = {spreadTimes(90, 1, 10), spreadTimes(4, 0.1, 10), spreadTimes(2, 0.04, 10),
                       spreadTimes(1, 0.02, 10)};
  return fixture;
}

ExportFixture machineB() {
  ExportFixture fixture = machineA();
  fixture.host = "kone-b";
  for (auto& phase : fixture.phases_ms) {
    for (double& time : phase) time *= 0.4;
  }
  return fixture;
}

ExportFixture machineD() {
  ExportFixture fixture = machineA();
  fixture.host = "kone-d";
  for (double& time : fixture.phases_ms[0]) time += 0.5;
  return fixture;
}

// The three machines' exports in a folder of the temporary directory.
struct Fleet {
  TempDir dir;
  Fleet() {
    dir.write("kone-a.json", exportJson(machineA()));
    dir.write("kone-b.json", exportJson(machineB()));
    dir.write("kone-d.json", exportJson(machineD()));
  }
  std::vector<std::string> files() const {
    return {dir.file("kone-a.json"), dir.file("kone-b.json"), dir.file("kone-d.json")};
  }
};

CapturedOutput compare(const CompareRequest& request) {
  return captureOutput(
      [&](std::FILE* out, std::FILE* err) { return runComparison(request, out, err); });
}

CompareRequest requestOf(std::vector<std::string> paths) {
  CompareRequest request;
  request.paths = std::move(paths);
  return request;
}

TEST(CompareMode, PrintsTheRatiosAndTheMediansWithTheirIntervals) {
  const Fleet fleet;
  const CapturedOutput printed = compare(requestOf(fleet.files()));
  EXPECT_EQ(printed.status, 0);
  EXPECT_EQ(printed.err, "");
  EXPECT_EQ(printed.out,
            "Speed compared with kone-a: the geometric mean of the baseline's invocation "
            "medians over the entry's, above 1 faster, below 1 slower\n"
            "~: no significant difference (Welch's t-test of the sittings' levels, a sitting "
            "being the invocations begun within 10 minutes of its first; the paired t-test where "
            "an entry's invocations alternate with the baseline's): the whole run at alpha 0.05, "
            "each phase at 0.0125, as the four phases are one family\n"
            "\u00B1: half the speed ratio's interval at the verdict's level, 95 % for the whole "
            "run and 98.75 % for each phase\n"
            "?: no verdict, as one invocation cannot tell the machine from the moment, nor one "
            "sitting from the hour\n"
            "Each entry against the baseline is a question of its own: of 300 alike machines, "
            "about 15 are called different in the whole run by chance\n"
            "\n"
            "Machine  Phase1  Phase2  Phase3  Phase4  Whole run  Geomean  p  Invocations\n"
            "kone-a     1.00    1.00    1.00    1.00       1.00     1.00               1  "
            "(baseline)\n"
            "kone-b        ?       ?       ?       ?          ?     2.50               1\n"
            "kone-d        ?       ?       ?       ?          ?     1.00               1\n"
            "\n"
            "kone-b: no verdict, as one invocation cannot tell the machine from the moment "
            "(kone-b is 2.50 times faster than kone-a; 1 and 1 invocations)\n"
            "kone-d: no verdict, as one invocation cannot tell the machine from the moment "
            "(kone-d is 1.00 times slower than kone-a; 1 and 1 invocations)\n"
            "\n"
            "Medians in milliseconds with their 95 % intervals\n"
            "\n"
            "Machine  Files  Runs               Phase1               Phase2"
            "                  Phase3                  Phase4            Whole run"
            "  Processors  Processor\n"
            "kone-a       1    10  94.50 (91.00\u201398.00)  4.450 (4.100\u20134.800)"
            "     2.180 (2.040\u20132.320)     1.090 (1.020\u20131.160)   102.2 (98.2\u2013106.3)"
            "           4  Testisuoritin 3000\n"
            "kone-b       1    10  37.80 (36.40\u201339.20)  1.780 (1.640\u20131.920)"
            "  0.8720 (0.8160\u20130.9280)  0.4360 (0.4080\u20130.4640)  40.89 (39.26\u201342.51)"
            "           4  Testisuoritin 3000\n"
            "kone-d       1    10  95.00 (91.50\u201398.50)  4.450 (4.100\u20134.800)"
            "     2.180 (2.040\u20132.320)     1.090 (1.020\u20131.160)   102.7 (98.7\u2013106.8)"
            "           4  Testisuoritin 3000\n"
            "\n"
            "Warning: kone-a, kone-b, kone-d come from a single invocation each, and one "
            "invocation cannot tell the machine from the moment: their figures have no verdict "
            "(?); measure each machine in several invocations spread over the time the "
            "comparison should hold for\n");
}

// By runs, where the U test's p-values follow from the fixtures by hand.
TEST(CompareMode, PrintsJson) {
  const Fleet fleet;
  CompareRequest request = requestOf(fleet.files());
  request.format = OutputFormat::Json;
  request.unit = CompareUnit::Runs;
  const CapturedOutput printed = compare(request);
  ASSERT_EQ(printed.status, 0) << printed.err;
  const nlohmann::json json = nlohmann::json::parse(printed.out);
  EXPECT_EQ(json["alpha"], 0.05);
  EXPECT_EQ(json["unit"], "runs");
  EXPECT_EQ(json["baseline"], 0);
  ASSERT_EQ(json["entries"].size(), 3u);

  const nlohmann::json& a = json["entries"][0];
  EXPECT_EQ(a["files"], nlohmann::json::array({fleet.dir.file("kone-a.json")}));
  EXPECT_EQ(a["label"], "kone-a");
  EXPECT_EQ(a["invocations"], 1);
  ASSERT_EQ(a["phases"].size(), 4u);
  const nlohmann::json& a1 = a["phases"][0];
  EXPECT_EQ(a1["phase"], 1);
  EXPECT_DOUBLE_EQ(a1["median_ms"].get<double>(), 94.5);
  EXPECT_DOUBLE_EQ(a1["ci_low_ms"].get<double>(), 91);
  EXPECT_DOUBLE_EQ(a1["ci_high_ms"].get<double>(), 98);
  EXPECT_EQ(a1["speed_ratio"], 1);
  EXPECT_TRUE(a1["p_value"].is_null());
  EXPECT_TRUE(a1["significant"].is_null());
  EXPECT_EQ(a["geomean_speed_ratio"], 1);

  const nlohmann::json& b = json["entries"][1];
  for (int phase = 1; phase <= 4; ++phase) {
    const nlohmann::json& figure = b["phases"][phase - 1];
    EXPECT_EQ(figure["phase"], phase);
    EXPECT_NEAR(figure["speed_ratio"].get<double>(), 2.5, 1e-12) << phase;
    EXPECT_NEAR(figure["p_value"].get<double>(), 2.0 / 184756, 1e-15) << phase;
    EXPECT_EQ(figure["significant"], true) << phase;
  }
  const nlohmann::json& b_total = b["total"];
  EXPECT_FALSE(b_total.contains("phase"));
  EXPECT_NEAR(b_total["median_ms"].get<double>(), 0.4 * (97 + 1.16 * 4.5), 1e-9);
  EXPECT_NEAR(b_total["speed_ratio"].get<double>(), 2.5, 1e-12);
  EXPECT_EQ(b_total["significant"], true);
  EXPECT_NEAR(b["geomean_speed_ratio"].get<double>(), 2.5, 1e-12);

  const nlohmann::json& d = json["entries"][2];
  EXPECT_NEAR(d["phases"][0]["speed_ratio"].get<double>(), 94.5 / 95, 1e-12);
  EXPECT_EQ(d["phases"][0]["significant"], false);
  // The same times as the baseline's: every value tied, nothing to tell them apart.
  EXPECT_EQ(d["phases"][1]["p_value"], 1);
  EXPECT_NEAR(d["geomean_speed_ratio"].get<double>(), std::pow(94.5 / 95, 0.25), 1e-12);

  // What the invocation test could find has no meaning by runs.
  EXPECT_TRUE(b_total["detectable_difference_pct"].is_null());
  EXPECT_TRUE(b_total["invocations_for_10_pct"].is_null());

  ASSERT_EQ(json["warnings"].size(), 2u);
  EXPECT_EQ(json["warnings"][0]["code"], "runs_ignore_drift");
  EXPECT_EQ(json["warnings"][1]["code"], "single_invocation");
  EXPECT_TRUE(json["warnings"][1]["message"].is_string());
}

// Exports of --jobs beside one without copies: the second table compares all copies at once,
// says that the entries ran different numbers of copies and names the entry it leaves out; the
// JSON carries each entry's copies, or null.
TEST(CompareMode, ComparesAllCopiesAtOnceWhereTheExportsHaveThem) {
  TempDir dir;
  // Each an hour from the others, each a sitting of its own.
  dir.write("a1.json", withCopies(exportJson(madeAt(machineA(), 1)), 4, 120, 3.3));
  dir.write("a2.json", withCopies(exportJson(madeAt(machineA(), 3)), 4, 124, 3.5));
  dir.write("b1.json", withCopies(exportJson(madeAt(machineB(), 2)), 8, 100, 4));
  dir.write("b2.json", withCopies(exportJson(madeAt(machineB(), 4)), 8, 102, 4.2));
  dir.write("d.json", exportJson(machineD()));
  const std::vector<std::string> files{dir.file("a1.json"), dir.file("a2.json"),
                                       dir.file("b1.json"), dir.file("b2.json"),
                                       dir.file("d.json")};
  CompareRequest request = requestOf(files);
  const CapturedOutput text = compare(request);
  ASSERT_EQ(text.status, 0) << text.err;
  const std::string copies = text.out.substr(text.out.find("\nAll copies at once"));
  // The throughputs: a single run's worth of work at once took 30 or 31 ms on A, 12.5 or
  // 12.75 on B.
  const double ratio = std::sqrt(30.0 * 31 / (12.5 * 12.75));
  EXPECT_EQ(copies.substr(0, copies.find("Machine")),
            "\nAll copies at once (--jobs): the throughput, copies over the time until the last "
            "of them ended (in older exports, over their median time), against that of kone-a; "
            "above 1 faster, below 1 slower\n"
            "The entries ran different numbers of copies: the ratios compare the work each did "
            "at once, and their medians are of different work\n\n");
  EXPECT_NE(copies.find("Machine  Copies  Phase1  Phase2  Phase3  Phase4  Whole run      p  Median "
                        "ms  Scaling  Invocations\n"),
            std::string::npos)
      << copies;
  EXPECT_NE(copies.find("\nkone-a        4    1.00    1.00    1.00    1.00       1.00"),
            std::string::npos)
      << copies;
  EXPECT_NE(copies.find("\nkone-b        8    " + ratioText(ratio) + "    " + ratioText(ratio)),
            std::string::npos)
      << copies;
  EXPECT_NE(copies.find("  3.40            2  (baseline)\n"), std::string::npos) << copies;
  EXPECT_NE(copies.find("\n\nLeft out, as their exports have no copies' figures: kone-d\n"),
            std::string::npos)
      << copies;

  request.format = OutputFormat::Json;
  const CapturedOutput json_text = compare(request);
  ASSERT_EQ(json_text.status, 0) << json_text.err;
  const nlohmann::json json = nlohmann::json::parse(json_text.out);
  EXPECT_EQ(json["copies_baseline"], 0);
  const nlohmann::json& a_copies = json["entries"][0]["copies"];
  EXPECT_EQ(a_copies["jobs"], 4);
  EXPECT_EQ(a_copies["invocations"], 2);
  EXPECT_DOUBLE_EQ(a_copies["scaling"].get<double>(), 3.4);
  EXPECT_EQ(a_copies["total"]["speed_ratio"], 1);
  EXPECT_TRUE(a_copies["total"]["p_value"].is_null());
  const nlohmann::json& b_copies = json["entries"][1]["copies"];
  EXPECT_EQ(b_copies["jobs"], 8);
  ASSERT_EQ(b_copies["phases"].size(), 4u);
  for (int phase = 1; phase <= 4; ++phase) {
    const nlohmann::json& figure = b_copies["phases"][phase - 1];
    EXPECT_EQ(figure["phase"], phase);
    EXPECT_NEAR(figure["speed_ratio"].get<double>(), ratio, 1e-9) << phase;
    EXPECT_TRUE(figure["p_value"].is_number()) << phase;
  }
  EXPECT_DOUBLE_EQ(b_copies["total"]["median_ms"].get<double>(), 101);
  EXPECT_EQ(b_copies["total"]["samples"], 2);
  EXPECT_EQ(b_copies["total"]["significant"], true);
  EXPECT_TRUE(json["entries"][2]["copies"].is_null());
  for (const auto& entry : json["entries"]) {
    EXPECT_EQ(entry["processor"], "Testisuoritin 3000");
    EXPECT_EQ(entry["processors"], 4);
  }

  // One entry with copies: no word of different numbers, and its own baseline.
  const CapturedOutput alone =
      compare(requestOf({dir.file("d.json"), dir.file("a1.json"), dir.file("a2.json")}));
  ASSERT_EQ(alone.status, 0) << alone.err;
  EXPECT_EQ(alone.out.find("different numbers of copies"), std::string::npos) << alone.out;
  EXPECT_NE(alone.out.find("against that of kone-a;"), std::string::npos) << alone.out;
  EXPECT_NE(alone.out.find("Left out, as their exports have no copies' figures: kone-d\n"),
            std::string::npos)
      << alone.out;
  // None with copies: no second table.
  const CapturedOutput none = compare(requestOf({dir.file("d.json"), dir.file("d.json")}));
  EXPECT_EQ(none.out.find("All copies at once"), std::string::npos) << none.out;
}

// Exports of schema 2 read from their files: each invocation they list counts, and a machine
// measured in three has a verdict against another measured in two files of one and one of two.
TEST(CompareMode, ReadsTheInvocationsListedInAnExport) {
  TempDir dir;
  // Their invocations an hour apart: each a sitting of its own.
  dir.write("a.json", invocationsHourly(
                          invocationsExportJson("kone-a", std::nullopt,
                                                {spreadTimes(100, 1, 10), spreadTimes(103, 1, 10),
                                                 spreadTimes(98, 1, 10)}),
                          1));
  dir.write("b1.json", invocationsHourly(invocationsExportJson(
                                             "kone-b", std::nullopt,
                                             {spreadTimes(50, 0.5, 10), spreadTimes(51, 0.5, 10)}),
                                         5));
  dir.write("b2.json",
            exportJson(madeAt(machineExport("kone-b", std::nullopt, spreadTimes(49, 0.5, 10)), 8)));
  CompareRequest request = requestOf({dir.file("a.json"), dir.path()});
  request.format = OutputFormat::Json;
  const CapturedOutput printed = compare(request);
  ASSERT_EQ(printed.status, 0) << printed.err;
  const nlohmann::json json = nlohmann::json::parse(printed.out);
  ASSERT_EQ(json["entries"].size(), 2u);
  EXPECT_EQ(json["entries"][0]["invocations"], 3);
  EXPECT_EQ(json["entries"][1]["invocations"], 3);
  EXPECT_EQ(json["entries"][1]["files"].size(), 2u);
  const nlohmann::json& total = json["entries"][1]["total"];
  EXPECT_EQ(total["samples"], 30);
  EXPECT_EQ(total["significant"], true);
  EXPECT_GT(total["speed_ratio"].get<double>(), 1.9);
  EXPECT_TRUE(json["warnings"].empty()) << json["warnings"].dump();
}

// What the files say, escaped for the terminal in the text and as it is in JSON: a label, a
// file's own warning and its name.
TEST(CompareMode, EscapesTheFilesTextsForTheTerminalAndNotInJson) {
#ifdef _WIN32
  GTEST_SKIP() << "an export's name with a control character, which Windows refuses in file names";
#endif
  TempDir dir;
  ExportFixture hostile = machineA();
  hostile.description = "Kone\033]0;x\a";
  hostile.warnings = {{"spread",
                       "\xc2\x9b"
                       "2J"}};
  dir.write("a\033.json", exportJson(hostile));
  dir.write("kone-b.json", exportJson(machineB()));
  CompareRequest request = requestOf({dir.file("a\033.json"), dir.file("kone-b.json")});
  const CapturedOutput text = compare(request);
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("Speed compared with Kone\\033]0;x\\007: "), std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("\nKone\\033]0;x\\007  "), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("Warning: " + dir.path() +
                          "/a\\033.json warns of its own figures: "
                          "\\302\\2332J\n"),
            std::string::npos)
      << text.out;
  EXPECT_EQ(text.out.find('\033'), std::string::npos) << text.out;

  request.format = OutputFormat::Json;
  const CapturedOutput json_text = compare(request);
  ASSERT_EQ(json_text.status, 0) << json_text.err;
  const nlohmann::json json = nlohmann::json::parse(json_text.out);
  EXPECT_EQ(json["entries"][0]["label"], "Kone\033]0;x\a");
  EXPECT_EQ(json["entries"][0]["files"][0], dir.file("a\033.json"));
  bool told = false;
  for (const auto& warning : json["warnings"]) {
    if (warning["code"] != "file_warnings") continue;
    told = true;
    EXPECT_EQ(warning["message"], dir.file("a\033.json") +
                                      " warns of its own figures: \xc2\x9b"
                                      "2J");
    EXPECT_EQ(warning["entries"], nlohmann::json::array({"Kone\033]0;x\a"}));
  }
  EXPECT_TRUE(told) << json_text.out;
}

TEST(CompareMode, ReadsAFolderAsItsExportsInNameOrder) {
  const Fleet fleet;
  // An export being written beside them is not read, nor is its unfinished JSON refused.
  fleet.dir.write(".kone-c.json", "{\"schema_version\": 1, \"ver");
  CompareRequest request = requestOf({fleet.dir.path()});
  request.format = OutputFormat::Json;
  const CapturedOutput printed = compare(request);
  ASSERT_EQ(printed.status, 0) << printed.err;
  const nlohmann::json json = nlohmann::json::parse(printed.out);
  std::vector<std::string> labels;
  for (const auto& entry : json["entries"]) {
    labels.push_back(entry["label"]);
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"kone-a", "kone-b", "kone-d"}));
}

TEST(CompareMode, SortsByTheWholeRun) {
  const Fleet fleet;
  CompareRequest request = requestOf(fleet.files());
  request.sort = CompareRequest::CompareSort::Total;
  request.format = OutputFormat::Json;
  const nlohmann::json json = nlohmann::json::parse(compare(request).out);
  EXPECT_EQ(json["entries"][0]["label"], "kone-b");
  EXPECT_EQ(json["entries"][1]["label"], "kone-a");
  EXPECT_EQ(json["entries"][2]["label"], "kone-d");
  EXPECT_EQ(json["baseline"], 1);
  EXPECT_EQ(json["entries"][1]["total"]["speed_ratio"], 1);
}

TEST(CompareMode, SpeaksTheUsersLanguage) {
  const Fleet fleet;
  const MessagesIn finnish("fi_FI.UTF-8");
  const CapturedOutput printed = compare(requestOf(fleet.files()));
  EXPECT_EQ(printed.status, 0);
  for (const char* text : {"Nopeus verrattuna koneeseen kone-a", "Vaihe1", "Koko testi",
                           "Mediaanit millisekunteina", "Varoitus: "}) {
    EXPECT_NE(printed.out.find(text), std::string::npos) << text << " in\n" << printed.out;
  }
  EXPECT_EQ(printed.out.find("Warning"), std::string::npos) << printed.out;
}

// A file that is no export, and the one message naming it.
struct BadInputCase {
  const char* name;
  const char* file;     // the second path of the comparison, a file of the text below
  std::string text;     // for "tyhja", an empty folder in its place
  std::string message;  // after the path
};

void PrintTo(const BadInputCase& c, std::ostream* os) {
  *os << c.name;
}

class CompareModeRefuses : public ::testing::TestWithParam<BadInputCase> {};

TEST_P(CompareModeRefuses, AFileThatIsNoExportWithOneMessageNamingIt) {
  const Fleet fleet;
  const BadInputCase& c = GetParam();
  if (std::string(c.file) == "tyhja") {
    ASSERT_EQ(::mkdir(fleet.dir.file(c.file).c_str(), 0700), 0);
  } else {
    fleet.dir.write(c.file, c.text);
  }
  const CapturedOutput printed =
      compare(requestOf({fleet.dir.file("kone-a.json"), fleet.dir.file(c.file)}));
  EXPECT_EQ(printed.status, 1);
  EXPECT_EQ(printed.out, "");
  EXPECT_EQ(printed.err, "nopeustesti: " + fleet.dir.file(c.file) + c.message + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Files, CompareModeRefuses,
    ::testing::Values(
        BadInputCase{"notJson", "muistio.json", "Kone 7: nopea\n",
                     " is not JSON: it goes wrong at line 1, column 1"},
        BadInputCase{"wrongSchemaVersion", "uusi.json",
                     R"({"schema_version": 3, "version": "3.0.0"})",
                     " is not an export of nopeustesti --measure: its schema_version is 3, and "
                     "this program reads 1 to 2"},
        BadInputCase{"missingSamples", "vajaa.json",
                     R"({"schema_version": 1, "version": "1.1.0", "host": "h",
                         "description": null, "context": {"build_type": "Release"},
                         "phases": [{"phase": 1, "samples_ms": [4]}, {"phase": 2},
                                    {"phase": 3, "samples_ms": [2]},
                                    {"phase": 4, "samples_ms": [1]}],
                         "total": {"samples_ms": [10]}})",
                     " is not an export of nopeustesti --measure: it lacks the key "
                     "phases[1].samples_ms"},
        BadInputCase{"emptyFolder", "tyhja", "",
                     " holds no exports (no *.json files directly in it)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CompareMode, NamesTheMissingFileAsCannotBeRead) {
  const Fleet fleet;
  const CapturedOutput printed =
      compare(requestOf({fleet.dir.file("kone-a.json"), fleet.dir.file("puuttuu.json")}));
  EXPECT_EQ(printed.err, "nopeustesti: cannot read " + fleet.dir.file("puuttuu.json") +
                             ": No such file or directory\n");
}

TEST(CompareMode, TellsInTheUsersLanguageWhyAFileIsRefused) {
  const Fleet fleet;
  fleet.dir.write("muistio.json", "[]");
  const MessagesIn finnish("fi_FI.UTF-8");
  const CapturedOutput printed =
      compare(requestOf({fleet.dir.file("kone-a.json"), fleet.dir.file("muistio.json")}));
  EXPECT_EQ(printed.status, 1);
  EXPECT_EQ(printed.err, "nopeustesti: " + fleet.dir.file("muistio.json") +
                             " ei ole mittaustilan (nopeustesti --measure) vientitiedosto: se ei "
                             "ole JSON-olio\n");
}

TEST(CompareMode, NeedsTwoExports) {
  const Fleet fleet;
  TempDir alone;
  alone.write("kone-a.json", exportJson(machineA()));
  for (const auto& paths : {std::vector<std::string>{fleet.dir.file("kone-a.json")},
                            std::vector<std::string>{alone.path()}}) {
    const CapturedOutput printed = compare(requestOf(paths));
    EXPECT_EQ(printed.status, 2);
    EXPECT_EQ(printed.out, "");
    EXPECT_EQ(printed.err,
              "nopeustesti: a comparison needs at least two exports, and 1 was given: name "
              "another machine's export (or a folder of exports) beside it\n"
              "Try 'nopeustesti --help' for more information.\n");
  }
}

// One file named twice, by its name or through its folder, is one export: it is told as such.
TEST(CompareMode, TellsOfAFileNamedTwice) {
  const Fleet fleet;
  TempDir alone;
  alone.write("kone-a.json", exportJson(machineA()));
  // Named through its folder, the file is told as the folder's listing spells it (with the
  // system's separator).
  const std::string listed = (std::filesystem::path(alone.path()) / "kone-a.json").string();
  for (const auto& [paths, told] :
       {std::pair{
            std::vector<std::string>{fleet.dir.file("kone-a.json"), fleet.dir.file("kone-a.json")},
            fleet.dir.file("kone-a.json")},
        std::pair{std::vector<std::string>{alone.file("kone-a.json"), alone.path()}, listed}}) {
    const CapturedOutput printed = compare(requestOf(paths));
    EXPECT_EQ(printed.status, 2);
    EXPECT_EQ(printed.out, "");
    EXPECT_EQ(printed.err, "nopeustesti: " + told +
                               " is named twice, and a file is compared once: a comparison needs "
                               "at least two exports; name another machine's export (or a "
                               "folder of exports) beside it\n"
                               "Try 'nopeustesti --help' for more information.\n");
  }
}

// What a folder holds under an export's name that is no file to read is named, not waited on.
TEST(CompareMode, NamesWhatItLeftOutOfAFolder) {
#ifdef _WIN32
  GTEST_SKIP() << "a FIFO and a symbolic link in a folder are POSIX fixtures";
#else
  const Fleet fleet;
  ASSERT_EQ(::mkfifo(fleet.dir.file("putki.json").c_str(), 0600), 0);
  ASSERT_EQ(::symlink("poissa.json", fleet.dir.file("linkki.json").c_str()), 0);
  CompareRequest request = requestOf({fleet.dir.path()});
  request.format = OutputFormat::Json;
  const CapturedOutput printed = compare(request);
  EXPECT_EQ(printed.status, 0) << printed.err;
  const nlohmann::json warnings = nlohmann::json::parse(printed.out)["warnings"];
  const auto left_out = std::find_if(warnings.begin(), warnings.end(),
                                     [](const auto& w) { return w["code"] == "left_out_files"; });
  ASSERT_NE(left_out, warnings.end()) << printed.out;
  EXPECT_EQ((*left_out)["message"],
            "left out, as they cannot be read as exports: " + fleet.dir.file("linkki.json") +
                " (a link that leads nowhere), " + fleet.dir.file("putki.json") + " (a FIFO)");
#endif
}

// Exports of one machine pool into one entry: compared, with a warning of how to get two.
TEST(CompareMode, SaysHowToGetASecondEntry) {
  TempDir dir;
  dir.write("kone-a1.json", exportJson(machineA()));
  dir.write("kone-a2.json", exportJson(machineA()));
  CompareRequest request = requestOf({dir.path()});
  request.format = OutputFormat::Json;
  const CapturedOutput pooled = compare(request);
  EXPECT_EQ(pooled.status, 0) << pooled.err;
  const nlohmann::json warnings = nlohmann::json::parse(pooled.out)["warnings"];
  const auto single = std::find_if(warnings.begin(), warnings.end(),
                                   [](const auto& w) { return w["code"] == "single_entry"; });
  ASSERT_NE(single, warnings.end()) << pooled.out;
  EXPECT_EQ((*single)["message"],
            "the 2 exports are all of one machine, kone-a, which has nothing to be compared "
            "with: name another machine's exports beside them, or compare the files with one "
            "another with --no-pool");
  request.pool = false;
  const CapturedOutput apart = compare(request);
  EXPECT_EQ(apart.out.find("single_entry"), std::string::npos) << apart.out;
}

TEST(CompareMode, RefusesAnAlphaOutsideZeroToOne) {
  const Fleet fleet;
  for (const double alpha : {0.0, 1.0, -0.05, 5.0, std::nan("")}) {
    CompareRequest request = requestOf(fleet.files());
    request.alpha = alpha;
    const CapturedOutput printed = compare(request);
    EXPECT_EQ(printed.status, 2) << alpha;
    EXPECT_EQ(printed.out, "") << alpha;
    EXPECT_EQ(printed.err.rfind("nopeustesti: the significance level must be above 0 and below "
                                "1: ",
                                0),
              0u)
        << printed.err;
  }
}

TEST(CompareMode, DrawsTheChartInTheFormatOfItsName) {
  const struct {
    const char* name;
    std::string starts_with;
  } cases[] = {{"vertailu.png", "\x89PNG\r\n\x1a\n"},
               {"vertailu.svg", "<?xml"},
               {"vertailu.pdf", "%PDF-"},
               {"VERTAILU.PDF", "%PDF-"}};
  for (const auto& c : cases) {
    const Fleet fleet;
    TempDir charts;
    CompareRequest request = requestOf(fleet.files());
    request.plot_path = charts.file(c.name);
    const CapturedOutput printed = compare(request);
    EXPECT_EQ(printed.status, 0) << c.name << ": " << printed.err;
    EXPECT_EQ(printed.err, "") << c.name;
    // The text as without a chart, and the chart alone in its folder: no temporary file left.
    EXPECT_EQ(printed.out, compare(requestOf(fleet.files())).out) << c.name;
    EXPECT_EQ(namesIn(charts.path()), std::vector<std::string>{c.name});
    EXPECT_EQ(charts.read(c.name).substr(0, c.starts_with.size()), c.starts_with) << c.name;
  }
}

TEST(CompareMode, ReplacesAChartInOneStep) {
  const Fleet fleet;
  TempDir charts;
  charts.write("vertailu.svg", "an older chart");
  const std::string link = charts.file("viimeisin.svg");
  std::filesystem::create_hard_link(charts.file("vertailu.svg"), link);
  CompareRequest request = requestOf(fleet.files());
  request.plot_path = charts.file("vertailu.svg");
  ASSERT_EQ(compare(request).status, 0);
  // A new file took the name: the old one, still under its other name, was never written into.
  EXPECT_EQ(charts.read("viimeisin.svg"), "an older chart");
  EXPECT_EQ(charts.read("vertailu.svg").substr(0, 5), "<?xml");
}

TEST(CompareMode, RefusesAChartOfAnotherKind) {
  const Fleet fleet;
  TempDir charts;
  for (const char* name : {"vertailu.gif", "vertailu", "kuvat.png/vertailu"}) {
    CompareRequest request = requestOf(fleet.files());
    request.plot_path = charts.file(name);
    const CapturedOutput printed = compare(request);
    EXPECT_EQ(printed.status, 2) << name;
    EXPECT_EQ(printed.out, "") << name;
    EXPECT_EQ(printed.err, "nopeustesti: the chart's file name must end in .png, .svg or .pdf: " +
                               charts.file(name) + "\n");
  }
  EXPECT_TRUE(namesIn(charts.path()).empty());
}

TEST(CompareMode, TellsWhyAChartCannotBeWritten) {
  const Fleet fleet;
  TempDir charts;
  CompareRequest request = requestOf(fleet.files());
  request.plot_path = charts.file("puuttuva/vertailu.png");
  const CapturedOutput printed = compare(request);
  EXPECT_EQ(printed.status, 1);
  EXPECT_EQ(printed.err, "nopeustesti: cannot write the chart " +
                             charts.file("puuttuva/vertailu.png") +
                             ": No such file or directory\n");
  EXPECT_TRUE(namesIn(charts.path()).empty());
}

TEST(CompareMode, RefusesAChartOfMoreBarsThanStayLegible) {
  TempDir dir;
  // 401 machines of six runs each: 2005 bars.
  for (int k = 0; k <= 400; ++k) {
    dir.write("kone" + std::to_string(1000 + k) + ".json",
              exportJson(machineExport("kone" + std::to_string(k), std::nullopt,
                                       spreadTimes(100 + k * 0.25, 1, 6))));
  }
  CompareRequest request = requestOf({dir.path()});
  request.plot_path = dir.file("vertailu.png");
  const CapturedOutput printed = compare(request);
  EXPECT_EQ(printed.status, 1);
  EXPECT_EQ(printed.out, "");
  EXPECT_EQ(printed.err,
            "nopeustesti: the chart would have 2005 bars for 401 entries, and it stays legible up "
            "to 2000 bars: compare fewer machines, or leave the chart out\n");
  EXPECT_FALSE(dir.exists("vertailu.png"));
  // Without the chart the comparison is made.
  request.plot_path.reset();
  EXPECT_EQ(compare(request).status, 0);
}

// The copies' group adds a bar to each row of an entry with copies: 334 such machines make 2004
// bars, past the limit although their 1670 of the single copy are well within it; 333 make 1998.
TEST(CompareMode, CountsTheCopiesBarsAgainstTheChartsLimit) {
  TempDir dir;
  for (int k = 0; k < 334; ++k) {
    dir.write("kone" + std::to_string(1000 + k) + ".json",
              withCopies(exportJson(machineExport("kone" + std::to_string(k), std::nullopt,
                                                  spreadTimes(100 + k * 0.25, 1, 6))),
                         2, 110 + k * 0.25, 1.8));
  }
  CompareRequest request = requestOf({dir.path()});
  request.plot_path = dir.file("vertailu.svg");
  const CapturedOutput refused = compare(request);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err,
            "nopeustesti: the chart would have 2004 bars for 334 entries, and it stays legible up "
            "to 2000 bars: compare fewer machines, or leave the chart out\n");
  EXPECT_FALSE(dir.exists("vertailu.svg"));
  std::filesystem::remove(dir.file("kone1333.json"));
  const CapturedOutput drawn = compare(request);
  EXPECT_EQ(drawn.status, 0) << drawn.err;
  EXPECT_TRUE(dir.exists("vertailu.svg"));
}

// The slowdown gate of --fail-slower, from exports to the exit status. kone-a in three
// invocations of about 100, 101 and 99 ms; kone-b twice as slow; kone-c 4 % slower, which is
// significant (its ratio's interval about 0.94 to 0.98) but within a gate of 5 %; kone-d twice
// as slow in a single invocation, which has no interval.
struct GatedFleet {
  TempDir dir;
  GatedFleet() {
    // Each invocation an hour after the one before, so that each is a sitting of its own.
    const auto machine = [](const char* host, double scale, int first_hour) {
      return invocationsHourly(invocationsExportJson(host, std::nullopt,
                                                     {spreadTimes(100 * scale, 0.1, 10),
                                                      spreadTimes(101 * scale, 0.1, 10),
                                                      spreadTimes(99 * scale, 0.1, 10)}),
                               first_hour);
    };
    dir.write("a.json", machine("kone-a", 1, 0));
    dir.write("b.json", machine("kone-b", 2, 3));
    dir.write("c.json", machine("kone-c", 1.04, 6));
    dir.write("d.json",
              exportJson(machineExport("kone-d", std::nullopt, spreadTimes(200, 0.2, 10))));
  }
  std::vector<std::string> files(std::initializer_list<const char*> names) const {
    std::vector<std::string> paths;
    for (const char* name : names) paths.push_back(dir.file(name));
    return paths;
  }
};

CompareRequest gated(std::vector<std::string> paths, double percent) {
  CompareRequest request = requestOf(std::move(paths));
  request.fail_slower_pct = percent;
  return request;
}

// The text ends with the gate's lines: the rule, what fails, what it cannot tell, the outcome.
TEST(CompareMode, TheGateFailsWithStatusThreeAndNamesWhatFails) {
  const GatedFleet fleet;
  const CapturedOutput printed =
      compare(gated(fleet.files({"a.json", "b.json", "c.json", "d.json"}), 5));
  EXPECT_EQ(printed.status, kExitSlowerThanAllowed) << printed.err;
  EXPECT_EQ(printed.err, "");
  const std::string gate = printed.out.substr(printed.out.find("\nSlowdown gate"));
  EXPECT_EQ(gate.substr(0, gate.find("Fails: ")),
            "\nSlowdown gate (--fail-slower): an entry fails when it is slower than kone-a by "
            "more than 5 % in the whole run, its speed ratio's interval wholly below 0.952\n")
      << printed.out;
  EXPECT_NE(gate.find("\nFails: kone-b, speed ratio 0.50 (0.4"), std::string::npos) << gate;
  EXPECT_EQ(gate.find("kone-c"), std::string::npos) << gate;
  EXPECT_NE(gate.find("\nCannot tell: kone-d, speed ratio 0.50 without an interval (a single "
                      "invocation or sitting on a side), so it does not fail the gate\n"),
            std::string::npos)
      << gate;
  const std::string outcome =
      "The gate fails: 1 entry is slower than kone-a by more than 5 % (exit status 3)\n";
  ASSERT_GE(gate.size(), outcome.size());
  EXPECT_EQ(gate.substr(gate.size() - outcome.size()), outcome) << gate;
}

// Significantly slower by 4 % passes a gate of 5 % and fails one of 1 %, whose limit (0.990)
// its interval lies wholly below.
TEST(CompareMode, TheGateHoldsAtThePercentageGiven) {
  const GatedFleet fleet;
  const CapturedOutput within = compare(gated(fleet.files({"a.json", "c.json"}), 5));
  EXPECT_EQ(within.status, 0) << within.err;
  EXPECT_NE(within.out.find("kone-c is 1.04"), std::string::npos) << within.out;  // significant
  EXPECT_NE(within.out.find("\nThe gate passes: no entry is shown to be slower than kone-a by "
                            "more than 5 %\n"),
            std::string::npos)
      << within.out;
  const CapturedOutput beyond = compare(gated(fleet.files({"a.json", "c.json"}), 1));
  EXPECT_EQ(beyond.status, kExitSlowerThanAllowed) << beyond.out;
  EXPECT_NE(beyond.out.find("\nFails: kone-c, speed ratio 0.96 ("), std::string::npos)
      << beyond.out;
  // Without the gate, the same slowdown is only reported.
  EXPECT_EQ(compare(requestOf(fleet.files({"a.json", "b.json"}))).status, 0);
}

// --sitting sets how long a sitting lasts: invocations two minutes apart are one sitting by
// default, which gives no verdict, and with a sitting of a minute each is one of its own.
TEST(CompareMode, TheSittingIsAsLongAsItIsSet) {
  TempDir dir;
  const auto minutesApart = [](const char* host, double scale, int first_minute) {
    nlohmann::ordered_json json = nlohmann::ordered_json::parse(
        invocationsExportJson(host, std::nullopt,
                              {spreadTimes(100 * scale, 0.1, 10), spreadTimes(101 * scale, 0.1, 10),
                               spreadTimes(99 * scale, 0.1, 10)}));
    int minute = first_minute;
    for (auto& invocation : json["invocations"]) {
      char stamp[32];
      std::snprintf(stamp, sizeof stamp, "2026-12-25T07:%02d:00Z", minute);
      invocation["timestamp"] = stamp;
      minute += 2;
    }
    json["timestamp"] = json["invocations"][0]["timestamp"];
    return json.dump(2) + "\n";
  };
  dir.write("a.json", minutesApart("kone-a", 1, 0));
  dir.write("b.json", minutesApart("kone-b", 2, 30));
  CompareRequest request = gated({dir.file("a.json"), dir.file("b.json")}, 5);
  const CapturedOutput by_default = compare(request);
  EXPECT_EQ(by_default.status, 0) << by_default.out;
  EXPECT_NE(by_default.out.find("\nCannot tell: kone-b"), std::string::npos) << by_default.out;
  request.sitting_seconds = 60;
  const CapturedOutput a_minute = compare(request);
  EXPECT_EQ(a_minute.status, kExitSlowerThanAllowed) << a_minute.out;
  EXPECT_NE(a_minute.out.find("\nFails: kone-b, speed ratio 0.50 ("), std::string::npos)
      << a_minute.out;
}

// One invocation a side cannot be told from the moment: twice as slow passes the gate, which
// says that it could not tell.
TEST(CompareMode, TheGateCannotTellASingleInvocation) {
  TempDir dir;
  dir.write("a.json", exportJson(machineExport("kone-a", std::nullopt, spreadTimes(100, 1, 10))));
  dir.write("d.json", exportJson(machineExport("kone-d", std::nullopt, spreadTimes(200, 2, 10))));
  const CapturedOutput printed = compare(gated({dir.file("a.json"), dir.file("d.json")}, 5));
  EXPECT_EQ(printed.status, 0) << printed.err;
  EXPECT_NE(printed.out.find("\nCannot tell: kone-d, speed ratio 0.50 without an interval"),
            std::string::npos)
      << printed.out;
  EXPECT_NE(printed.out.find("\nThe gate passes, but it could not tell 1 entry\n"),
            std::string::npos)
      << printed.out;
}

TEST(CompareMode, TheGateIsInTheJson) {
  const GatedFleet fleet;
  CompareRequest request = gated(fleet.files({"a.json", "b.json", "c.json", "d.json"}), 5);
  request.format = OutputFormat::Json;
  const CapturedOutput printed = compare(request);
  EXPECT_EQ(printed.status, kExitSlowerThanAllowed) << printed.err;
  const nlohmann::json json = nlohmann::json::parse(printed.out);
  EXPECT_EQ(json["schema_version"], 1);
  const nlohmann::json& gate = json["gate"];
  EXPECT_EQ(gate["fail_slower_pct"], 5);
  EXPECT_DOUBLE_EQ(gate["speed_ratio_limit"].get<double>(), 1 / 1.05);
  EXPECT_EQ(gate["failed"], true);
  ASSERT_EQ(gate["failing"].size(), 1u);
  const nlohmann::json& failing = gate["failing"][0];
  EXPECT_EQ(failing["entry"], 1);
  EXPECT_EQ(failing["label"], "kone-b");
  EXPECT_EQ(failing["speed_ratio"], json["entries"][1]["total"]["speed_ratio"]);
  EXPECT_EQ(failing["speed_ratio_ci_high"], json["entries"][1]["total"]["speed_ratio_ci_high"]);
  EXPECT_LT(failing["speed_ratio_ci_high"].get<double>(), 1 / 1.05);
  ASSERT_EQ(gate["passing"].size(), 1u);
  EXPECT_EQ(gate["passing"][0]["label"], "kone-c");
  ASSERT_EQ(gate["undecided"].size(), 1u);
  EXPECT_EQ(gate["undecided"][0]["label"], "kone-d");
  EXPECT_TRUE(gate["undecided"][0]["speed_ratio_ci_high"].is_null());

  // Without --fail-slower the key is there, null.
  request.fail_slower_pct.reset();
  const CapturedOutput plain = compare(request);
  EXPECT_EQ(plain.status, 0) << plain.err;
  EXPECT_TRUE(nlohmann::json::parse(plain.out)["gate"].is_null()) << plain.out;
}

// Exports that all pool into the baseline's entry (one machine without descriptions) leave the
// gate nothing to compare, which it says rather than passing in silence.
TEST(CompareMode, TheGateSaysWhenItHadNothingToCompare) {
  TempDir dir;
  dir.write("a.json", exportJson(machineExport("kone-a", std::nullopt, spreadTimes(100, 1, 10))));
  dir.write("b.json", exportJson(machineExport("kone-a", std::nullopt, spreadTimes(200, 2, 10))));
  const CapturedOutput printed = compare(gated({dir.file("a.json"), dir.file("b.json")}, 5));
  EXPECT_EQ(printed.status, 0) << printed.err;
  EXPECT_NE(printed.out.find("\nThe gate had nothing to compare: every export is of the "
                             "baseline's entry (give the builds descriptions of their own, or "
                             "use --no-pool)\n"),
            std::string::npos)
      << printed.out;
  // Kept apart, the second is twice as slow in a single invocation: the gate cannot tell it.
  CompareRequest apart = gated({dir.file("a.json"), dir.file("b.json")}, 5);
  apart.pool = false;
  EXPECT_NE(compare(apart).out.find("\nCannot tell: kone-a"), std::string::npos);
}

// The chart is still drawn for a failing gate, and a slowdown not above 0 is refused.
TEST(CompareMode, TheGateFailsAfterTheChartAndRefusesNoSlowdown) {
  const GatedFleet fleet;
  CompareRequest request = gated(fleet.files({"a.json", "b.json"}), 5);
  request.plot_path = fleet.dir.file("gate.svg");
  EXPECT_EQ(compare(request).status, kExitSlowerThanAllowed);
  EXPECT_GT(std::filesystem::file_size(fleet.dir.file("gate.svg")), 1000u);
  for (const double percent : {0.0, -5.0}) {
    const CapturedOutput printed = compare(gated(fleet.files({"a.json", "b.json"}), percent));
    EXPECT_EQ(printed.status, 2) << percent;
    EXPECT_EQ(printed.out, "");
    EXPECT_NE(printed.err.find("--fail-slower"), std::string::npos) << printed.err;
  }
}

}  // namespace
}  // namespace nopeustesti::testing
