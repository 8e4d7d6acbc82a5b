// The reader of the measuring mode's exports: the keys every export promises, the optional
// ones it uses, and one message naming the file for anything that is not such an export.
#include "report/export_reader.h"

#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/export_file.h"
#include "support/messages_in.h"
#include "support/temp_dir.h"

namespace nopeustesti::testing {
namespace {

::testing::AssertionResult contains(const std::string& text, const std::string& part) {
  // An assertion result instead of a bool, so that a failing EXPECT_TRUE prints the text searched
  // and the part it lacks; a bool would print little more than "false". The search is for a plain
  // substring anywhere in the text, so a reason in the cases below may be just the beginning of
  // what the message says.
  if (text.find(part) != std::string::npos) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "\"" << text << "\" lacks \"" << part << "\"";
}

// The base that most cases edit, with two samples for each figure, so that the indexes 0 and 1
// exist in every samples_ms list. The fractions are sums of halves, quarters and eighths, which a
// double holds exactly; the tests can therefore compare with EXPECT_EQ after the trip through JSON
// text. Reasons such as "its samples are of 2 runs" and "holds 3 samples" repeat the counts given
// here and have to change with them.
ExportFixture fullFixture() {
  ExportFixture fixture;
  fixture.host = "kone7";
  fixture.description = "Työkone 7";
  fixture.version = "1.2.0";
  fixture.build_type = "RelWithDebInfo";
  fixture.timestamp = "2026-12-24T23:59:58Z";
  fixture.phases_ms = {{{90, 91}, {3, 3.5}, {2, 2.25}, {1, 1.125}}};
  // The whole run has times of its own and need not be the phases' sum: the first run's phases add
  // up to 96 against 96.5 here, the second's to exactly 97.875. The reader takes both.
  fixture.total_ms = std::vector<double>{96.5, 97.875};
  // A code and a text. The reader is expected to keep the text and leave "spread" out; the code
  // serves where an object has no text, as the test with the "load" warning shows.
  fixture.warnings = {{"spread", "phase 2 spreads over 5 %"}};
  return fixture;
}

TEST(ExportReader, ReadsWhatAComparisonNeeds) {
  // The name is a label for path and for messages: the JSON comes from the string, and no
  // kone7.json exists for this test.
  const MeasurementExport read = parseExport(exportJson(fullFixture()), "kone7.json");
  EXPECT_EQ(read.path, "kone7.json");
  EXPECT_EQ(read.host, "kone7");
  EXPECT_EQ(read.description, "Työkone 7");
  EXPECT_EQ(read.version, "1.2.0");
  EXPECT_EQ(read.build_type, "RelWithDebInfo");
  EXPECT_EQ(read.timestamp, "2026-12-24T23:59:58Z");
  // One list per figure: the four phases in order at indexes 0 to 3, then the whole run at
  // kPhaseCount. The other tests find the whole run's values at that index too.
  const std::array<std::vector<double>, kFigureCount> samples{
      {{90, 91}, {3, 3.5}, {2, 2.25}, {1, 1.125}, {96.5, 97.875}}};
  EXPECT_EQ(read.samples_ms, samples);
  EXPECT_EQ(read.own_warnings, std::vector<std::string>{"phase 2 spreads over 5 %"});
}

TEST(ExportReader, ReadsTheRequiredKeysAlone) {
  // Nothing here can be left out: description may be null, but its key must be there, as the case
  // noDescription shows. The timestamp, warnings, runs and cut_short are absent, and the reader
  // must take that without complaint. One sample per figure is enough.
  const MeasurementExport read = parseExport(
      R"({"schema_version": 1, "version": "1.1.0", "host": "kone1", "description": null,
          "context": {"build_type": "Release"},
          "phases": [{"phase": 1, "samples_ms": [4]}, {"phase": 2, "samples_ms": [3]},
                     {"phase": 3, "samples_ms": [2]}, {"phase": 4, "samples_ms": [1]}],
          "total": {"samples_ms": [10]}})",
      "kone1.json");
  EXPECT_EQ(read.description, std::nullopt);
  EXPECT_EQ(read.timestamp, std::nullopt);
  EXPECT_TRUE(read.own_warnings.empty());
  EXPECT_EQ(read.samples_ms[0], std::vector<double>{4});
  EXPECT_EQ(read.samples_ms[kPhaseCount], std::vector<double>{10});
}

TEST(ExportReader, FindsThePhasesByTheirNumbers) {
  // The phases stand in the order 3, 1, 4, 2 and each sample is ten times its phase's number. A
  // reader going by places would put 30 at index 0, where the loop expects 10.0 * (0 + 1) = 10.
  const MeasurementExport read = parseExport(
      R"({"schema_version": 1, "version": "1.1.0", "host": "h", "description": "d",
          "context": {"build_type": "Release"},
          "phases": [{"phase": 3, "samples_ms": [30]}, {"phase": 1, "samples_ms": [10]},
                     {"phase": 4, "samples_ms": [40]}, {"phase": 2, "samples_ms": [20]}],
          "total": {"samples_ms": [100]}})",
      "x.json");
  for (int k = 0; k < kPhaseCount; ++k) {
    EXPECT_EQ(read.samples_ms[static_cast<std::size_t>(k)], std::vector<double>{10.0 * (k + 1)});
  }
}

TEST(ExportReader, TakesWarningsAsPlainTextsAndACutShortRunAsOne) {
  // As the measuring mode's --json writes its warnings today: texts, not objects.
  const MeasurementExport read = parseExport(
      R"({"schema_version": 1, "version": "1.1.0", "host": "h", "description": null,
          "context": {"build_type": "Debug"}, "cut_short": true,
          "warnings": ["the build is not optimised", {"code": "load"}],
          "phases": [{"phase": 1, "samples_ms": [4]}, {"phase": 2, "samples_ms": [3]},
                     {"phase": 3, "samples_ms": [2]}, {"phase": 4, "samples_ms": [1]}],
          "total": {"samples_ms": [10]}})",
      "x.json");
  // The listed warnings come first, in the order of the file: a text as it is, and an object
  // without a text by its code, "load". The sentence for cut_short comes last, made from the flag
  // alone, since the list does not mention it.
  EXPECT_EQ(read.own_warnings, (std::vector<std::string>{"the build is not optimised", "load",
                                                         "the measurement was cut short"}));
}

// A fixture changed by one JSON edit, and the reason the reader must give for it.
struct BadCase {
  // Becomes part of the test's name through the name generators below, so it has to be made of
  // letters and digits and be unique within its INSTANTIATE_TEST_SUITE_P.
  const char* name;
  // The whole content given to the reader as the export, which in some cases is no JSON at all.
  std::string text;
  // A part of the expected message, found by contains(); several cases give just the beginning, to
  // leave out what follows.
  std::string reason;
};

// GoogleTest finds this overload through BadCase's namespace. Without it a failure could print the
// whole case, and some of the texts below run to hundreds of thousands of characters.
void PrintTo(const BadCase& c, std::ostream* os) {
  *os << c.name;
}

// Parses the full fixture, lets the caller change the tree and writes it out again. dump() without
// an indent gives a single line, which the helpers that work out a column rely on. Keys come out
// sorted, not in the fixture's order. What the library cannot hold or refuses to write, such as
// 1e400 or malformed UTF-8, has to go through withRaw() instead.
std::string edited(const std::function<void(nlohmann::json&)>& edit) {
  nlohmann::json json = nlohmann::json::parse(exportJson(fullFixture()));
  edit(json);
  return json.dump();
}

// A schema 2 export of two invocations, edited.
std::string editedInvocations(const std::function<void(nlohmann::json&)>& edit) {
  // Three runs and then two, five at the top. The counts differ on purpose, so that a message
  // saying 2, 3 or 5 runs shows which list was counted. The first invocation's samples are not in
  // order: its median is 102, while the one in the middle of the list is 104.
  nlohmann::json json = nlohmann::json::parse(
      invocationsExportJson("kone7", "Työkone 7", {{100, 104, 102}, {110, 111}}));
  edit(json);
  return json.dump();
}

TEST(ExportReader, TakesASchemaOneExportForOneInvocation) {
  const MeasurementExport read = parseExport(exportJson(fullFixture()), "kone7.json");
  ASSERT_EQ(read.invocation_medians_ms.size(), 1u);
  // Each median is the mean of two samples: (90 + 91) / 2 = 90.5, and so on to (96.5 + 97.875) / 2
  // = 97.1875. The last is the median of the whole runs, not the sum of the phases' medians, which
  // would be 96.9375.
  const std::array<double, kFigureCount> medians{90.5, 3.25, 2.125, 1.0625, 97.1875};
  EXPECT_EQ(read.invocation_medians_ms[0], medians);
}

// Left to a comparison that summarises the samples, the single invocation's medians are not
// worked out; a schema 2 export's invocations are read as ever.
TEST(ExportReader, LeavesASchemaOneExportsMediansOutWhenAsked) {
  // Only the option named here departs from its default; the test before shows that without it a
  // schema 1 export gets one set of medians.
  const ExportReading without{.single_invocation_medians = false};
  const MeasurementExport read = parseExport(exportJson(fullFixture()), "kone7.json", without);
  EXPECT_TRUE(read.invocation_medians_ms.empty());
  // The fixture has a timestamp, yet none is listed: the invocation's timestamps are left out
  // along with its medians, so the two lists stay of equal length here.
  EXPECT_TRUE(read.invocation_timestamps.empty());
  EXPECT_EQ(read.samples_ms, parseExport(exportJson(fullFixture()), "kone7.json").samples_ms);
  // The edit changes nothing. The option concerns the single invocation that a schema 1 export
  // stands for, so the two invocations listed in this one still get their medians.
  const MeasurementExport two = parseExport(editedInvocations([](auto&) {}), "kone7.json", without);
  EXPECT_EQ(two.invocation_medians_ms.size(), 2u);
}

TEST(ExportReader, ReadsEachInvocationOfASchemaTwoExport) {
  // The lists at the top are the invocations' samples one after another, while the medians are
  // worked out per invocation: 102 from 100, 104, 102, and (110 + 111) / 2 = 110.5 from the
  // second. The comparisons allow for rounding because 0.9 has no exact double.
  const MeasurementExport read = parseExport(editedInvocations([](auto&) {}), "kone7.json");
  // The runs of all invocations at the top, each invocation's median apart.
  EXPECT_EQ(read.samples_ms[kPhaseCount], (std::vector<double>{100, 104, 102, 110, 111}));
  ASSERT_EQ(read.invocation_medians_ms.size(), 2u);
  EXPECT_DOUBLE_EQ(read.invocation_medians_ms[0][kPhaseCount], 102);
  EXPECT_DOUBLE_EQ(read.invocation_medians_ms[1][kPhaseCount], 110.5);
  // Phase 1 takes 90 % of every run.
  EXPECT_DOUBLE_EQ(read.invocation_medians_ms[1][0], 0.9 * 110.5);
  EXPECT_EQ(read.host, "kone7");
}

// A --jobs export of 4 copies whose whole runs' median took 120 ms, edited.
std::string editedCopies(const std::function<void(nlohmann::json&)>& edit) {
  // The last argument, 3.2, is the scaling that the reader must give back for the whole run. The
  // figures for the copies are added to the full fixture, whose own samples stay as they were.
  nlohmann::json json = nlohmann::json::parse(withCopies(exportJson(fullFixture()), 4, 120, 3.2));
  edit(json);
  return json.dump();
}

TEST(ExportReader, ReadsTheCopiesFiguresAndTheProcessor) {
  const MeasurementExport read = parseExport(editedCopies([](auto&) {}), "kone7.json");
  EXPECT_EQ(read.processor, "Testisuoritin 3000");
  EXPECT_EQ(read.processors, 4);
  ASSERT_TRUE(read.copies);
  EXPECT_EQ(read.copies->count, 4);
  // The phases' medians are shares of the whole run's 120 ms: 0.9 * 120 = 108 for phase 1 and 0.02
  // * 120 = 2.4 for phase 4. The two are far apart, so after the swap below a reader going by
  // places would give 2.4 where 108 is expected.
  EXPECT_DOUBLE_EQ(read.copies->median_ms[kPhaseCount], 120);
  EXPECT_DOUBLE_EQ(read.copies->median_ms[0], 0.9 * 120);
  EXPECT_DOUBLE_EQ(read.copies->median_ms[3], 0.02 * 120);
  EXPECT_DOUBLE_EQ(read.copies->scaling[kPhaseCount], 3.2);
  // Found by the phases' numbers, not their places.
  const MeasurementExport reordered = parseExport(
      editedCopies([](auto& j) { std::swap(j["phases"][0], j["phases"][3]); }), "kone7.json");
  EXPECT_DOUBLE_EQ(reordered.copies->median_ms[0], 0.9 * 120);
  // Without jobs there are no copies, whatever else is there; an unknown count is no count.
  const MeasurementExport single = parseExport(editedCopies([](auto& j) {
                                                 // Taking away jobs alone leaves jobs_median_ms and
                                                 // scaling in the phases and the total, so this shows
                                                 // that the key jobs decides whether there are
                                                 // copies. A processors count of 0 and a missing
                                                 // processor are accepted and read as unknown, not
                                                 // refused.
                                                 j.erase("jobs");
                                                 j["context"]["processors"] = 0;
                                                 j["context"].erase("processor");
                                               }),
                                               "kone7.json");
  EXPECT_FALSE(single.copies);
  EXPECT_EQ(single.processors, std::nullopt);
  EXPECT_EQ(single.processor, std::nullopt);
  // The processors the process was allowed: a count, 0 or null where the system did not say.
  for (const nlohmann::json& unknown : {nlohmann::json(0), nlohmann::json(nullptr)}) {
    const MeasurementExport unsaid = parseExport(
        editedCopies([&](auto& j) { j["context"]["allowed_processors"] = unknown; }), "kone7.json");
    EXPECT_EQ(unsaid.allowed_processors, std::nullopt) << unknown.dump();
  }
  // The counterpart of the loop above: a real count does come through, so the nullopt there is due
  // to the 0 and the null and not to a key that goes unread.
  EXPECT_EQ(parseExport(editedCopies([](auto& j) { j["context"]["allowed_processors"] = 3; }),
                        "kone7.json")
                .allowed_processors,
            3);
}

class ExportReaderRefuses : public ::testing::TestWithParam<BadCase> {};

// The one body that all the lists of bad texts below run through. A text passes when parseExport
// throws BadExport with the path, the reason and a bounded length; an exception of another type is
// not caught here and fails the test. FAIL() reports the text that was read after all.
TEST_P(ExportReaderRefuses, NamingTheFileAndWhy) {
  try {
    parseExport(GetParam().text, "tulokset/kone7.json");
    FAIL() << "read as an export";
  } catch (const BadExport& bad) {
    EXPECT_TRUE(contains(bad.what(), "tulokset/kone7.json"));
    EXPECT_TRUE(contains(bad.what(), GetParam().reason));
    // A message that showed the offending value would be as large as the value can be.
    EXPECT_LT(std::strlen(bad.what()), 200u) << bad.what();
  }
}

// Mostly one change to an otherwise good export, so that the reason can come from that change
// alone. The places in the messages count from 0 while the phases are numbered from 1: phases[3]
// is phase 4 as written, and erasing element 2 gives "it lacks phase 3". In cutShort the second
// line has 15 characters, so the missing brace is told at column 16, one past its end.
INSTANTIATE_TEST_SUITE_P(
    Files, ExportReaderRefuses,
    ::testing::Values(
        BadCase{"empty", "", "is not JSON: it goes wrong at line 1, column 1"},
        // The brace that should close the object is missing at the end of the second line.
        BadCase{"cutShort", "{\"schema_version\": 1,\n\"host\": \"kone1\"",
                "is not JSON: it goes wrong at line 2, column 16"},
        BadCase{"text", "vekaro42.dat\r\n", "is not JSON"},
        BadCase{"notAnObject", "[1, 2, 3]", "it is not a JSON object"},
        BadCase{"noSchemaVersion", edited([](auto& j) { j.erase("schema_version"); }),
                "it has no schema_version"},
        BadCase{"laterSchemaVersion", edited([](auto& j) { j["schema_version"] = 3; }),
                "its schema_version is 3, and this program reads 1 to 2"},
        BadCase{"earlierSchemaVersion", edited([](auto& j) { j["schema_version"] = 0; }),
                "its schema_version is 0, and this program reads 1 to 2"},
        BadCase{"schemaTwoWithoutInvocations", edited([](auto& j) { j["schema_version"] = 2; }),
                "it lacks the key invocations"},
        BadCase{"noInvocationsListed",
                editedInvocations([](auto& j) { j["invocations"] = nlohmann::json::array(); }),
                "invocations is empty"},
        BadCase{"invocationsAnObject",
                editedInvocations([](auto& j) { j["invocations"] = nlohmann::json::object(); }),
                "invocations is an object, not a list"},
        BadCase{"anInvocationAString",
                editedInvocations([](auto& j) { j["invocations"][1] = "110"; }),
                "invocations[1] is a string, not an object"},
        BadCase{"anInvocationWithoutPhase3",
                editedInvocations([](auto& j) { j["invocations"][0]["phases"].erase(2); }),
                "it lacks phase 3"},
        BadCase{"anInvocationWithoutItsWholeRun",
                editedInvocations([](auto& j) { j["invocations"][1].erase("total"); }),
                "it lacks the key invocations[1].total"},
        BadCase{"aNegativeSampleOfAnInvocation", editedInvocations([](auto& j) {
                  // The list at the top still holds the old positive value, so two things are
                  // wrong after this edit. The message expected is the one about the value itself,
                  // with the full path through the invocation, not the one about lists that
                  // differ.
                  j["invocations"][1]["phases"][3]["samples_ms"][0] = -2;
                }),
                "invocations[1].phases[3].samples_ms[0] is -2, not a positive number of "
                "milliseconds"},
        BadCase{"schemaVersionAsText", edited([](auto& j) { j["schema_version"] = "1"; }),
                "its schema_version is a string, not a number"},
        BadCase{"schemaVersionAFraction", edited([](auto& j) { j["schema_version"] = 1.5; }),
                "its schema_version is 1.5, and this program reads 1"},
        BadCase{"noHost", edited([](auto& j) { j.erase("host"); }), "it lacks the key host"},
        BadCase{"noDescription", edited([](auto& j) { j.erase("description"); }),
                "it lacks the key description"},
        BadCase{"descriptionANumber", edited([](auto& j) { j["description"] = 7; }),
                "description is a number, not a string or null"},
        BadCase{"versionANumber", edited([](auto& j) { j["version"] = 1.1; }),
                "version is a number, not a string"},
        BadCase{"buildTypeTrue", edited([](auto& j) { j["context"]["build_type"] = true; }),
                "context.build_type is true or false, not a string"},
        BadCase{"contextAString", edited([](auto& j) { j["context"] = "Release"; }),
                "context is a string, not an object"},
        BadCase{"wholeRunNull", edited([](auto& j) { j["total"] = nullptr; }),
                "total is null, not an object"},
        BadCase{"phasesAnObject", edited([](auto& j) {
                  // The braces make an object, {"phase": 1}: nlohmann takes a list whose items are
                  // all pairs beginning with a string for keys and values, not for an array.
                  j["phases"] = {{"phase", 1}};
                }),
                "phases is an object, not a list"},
        BadCase{"aPhaseANumber", edited([](auto& j) { j["phases"][1] = 2; }),
                "phases[1] is a number, not an object"},
        BadCase{"noBuildType", edited([](auto& j) { j["context"].erase("build_type"); }),
                "it lacks the key context.build_type"},
        BadCase{"noContext", edited([](auto& j) { j.erase("context"); }),
                "it lacks the key context"},
        BadCase{"noPhases", edited([](auto& j) { j.erase("phases"); }), "it lacks the key phases"},
        BadCase{"threePhases", edited([](auto& j) { j["phases"].erase(3); }), "it lacks phase 4"},
        BadCase{"aPhaseTwice", edited([](auto& j) { j["phases"][1]["phase"] = 1; }),
                "its phases are not phases 1 to 4, each once"},
        BadCase{"aFifthPhase", edited([](auto& j) { j["phases"][3]["phase"] = 5; }),
                "its phases are not phases 1 to 4, each once"},
        BadCase{"noSamplesOfPhase2", edited([](auto& j) { j["phases"][1].erase("samples_ms"); }),
                "it lacks the key phases[1].samples_ms"},
        BadCase{"noSamplesOfTheWholeRun", edited([](auto& j) { j["total"].erase("samples_ms"); }),
                "it lacks the key total.samples_ms"},
        BadCase{"noWholeRun", edited([](auto& j) { j.erase("total"); }), "it lacks the key total"},
        BadCase{"emptySamples",
                edited([](auto& j) { j["phases"][0]["samples_ms"] = nlohmann::json::array(); }),
                "phases[0].samples_ms is empty"},
        BadCase{"samplesNotAList", edited([](auto& j) { j["total"]["samples_ms"] = 96.5; }),
                "total.samples_ms is a number, not a list of numbers"},
        BadCase{"aSampleOfText", edited([](auto& j) { j["phases"][2]["samples_ms"][1] = "2"; }),
                "phases[2].samples_ms[1] is a string, not a positive number of milliseconds"},
        BadCase{"aSampleOfZero", edited([](auto& j) { j["phases"][3]["samples_ms"][0] = 0; }),
                "phases[3].samples_ms[0] is 0, not a positive number of milliseconds"},
        BadCase{"aNegativeSample", edited([](auto& j) { j["total"]["samples_ms"][0] = -1; }),
                "total.samples_ms[0] is -1, not a positive number of milliseconds"},
        BadCase{"jobsAString", editedCopies([](auto& j) { j["jobs"] = "4"; }),
                "jobs is a string, not a whole number from 1 to 1000000"},
        BadCase{"noCopies", editedCopies([](auto& j) { j["jobs"] = 0; }),
                "jobs is 0, not a whole number from 1 to 1000000"},
        BadCase{"copiesAFraction", editedCopies([](auto& j) { j["jobs"] = 2.5; }),
                "jobs is 2.5, not a whole number from 1 to 1000000"},
        BadCase{"noCopiesMedianOfPhase3",
                editedCopies([](auto& j) { j["phases"][2].erase("jobs_median_ms"); }),
                "it lacks the key phases[2].jobs_median_ms"},
        BadCase{"copiesMedianOfTheWholeRunNull",
                editedCopies([](auto& j) { j["total"]["jobs_median_ms"] = nullptr; }),
                "total.jobs_median_ms is null, not a positive number of milliseconds"},
        BadCase{"copiesMedianZero",
                editedCopies([](auto& j) { j["phases"][0]["jobs_median_ms"] = 0; }),
                "phases[0].jobs_median_ms is 0, not a positive number of milliseconds"},
        BadCase{"noScalingOfTheWholeRun",
                editedCopies([](auto& j) { j["total"].erase("scaling"); }),
                "it lacks the key total.scaling"},
        BadCase{"aNegativeScaling", editedCopies([](auto& j) { j["phases"][1]["scaling"] = -1; }),
                "phases[1].scaling is -1, not a positive number"},
        BadCase{"processorANumber", edited([](auto& j) { j["context"]["processor"] = 7; }),
                "context.processor is a number, not a string"},
        BadCase{"processorsAList",
                edited([](auto& j) { j["context"]["processors"] = nlohmann::json::array(); }),
                "context.processors is a list, not a whole number from 0 to 1000000"}),
    [](const auto& info) { return std::string(info.param.name); });

// Values that pass as JSON and as numbers but cannot be a measurement: times no run takes,
// counts of samples that disagree with each other or with runs, and the samples at the top of
// a schema 2 export that are not its invocations' together.
INSTANTIATE_TEST_SUITE_P(
    Impossible, ExportReaderRefuses,
    ::testing::Values(
        // Below the smallest normal double a number reads as 0, whatever the library's
        // conversion makes of it (a value, or no value and ERANGE).
        BadCase{"aSampleOfTheSmallestDouble",
                edited([](auto& j) { j["phases"][3]["samples_ms"][0] = 5e-324; }),
                "phases[3].samples_ms[0] is 0.0, not a positive number of milliseconds"},
        BadCase{"aSampleJustBelowANanosecond",
                edited([](auto& j) { j["phases"][1]["samples_ms"][1] = 0.00000099; }),
                "phases[1].samples_ms[1] is 9.9e-07, not a time from a nanosecond"},
        BadCase{"aSampleOfTheLargestDouble",
                edited([](auto& j) { j["total"]["samples_ms"][1] = 1.7e308; }),
                "total.samples_ms[1] is 1.7e+308, not a time from a nanosecond"},
        BadCase{"aSampleJustOverADay",
                edited([](auto& j) { j["total"]["samples_ms"][0] = 86400001; }),
                "total.samples_ms[0] is 86400001, not a time from a nanosecond"},
        BadCase{"aPhaseWithARunMore",
                edited([](auto& j) { j["phases"][1]["samples_ms"].push_back(3.25); }),
                "phases[1].samples_ms holds 3 samples and total.samples_ms 2: a run gives one "
                "of each"},
        BadCase{"aWholeRunWithARunLess", edited([](auto& j) { j["total"]["samples_ms"].erase(1); }),
                "phases[0].samples_ms holds 2 samples and total.samples_ms 1"},
        BadCase{"aPhaseOfAnInvocationWithARunLess", editedInvocations([](auto& j) {
                  // Leaves one sample in this phase against two whole runs in the same invocation.
                  // The list at the top keeps its five, so the counts within an invocation have to
                  // be compared before the lists at the top are.
                  j["invocations"][1]["phases"][2]["samples_ms"].erase(0);
                }),
                "invocations[1].phases[2].samples_ms holds 1 samples and "
                "invocations[1].total.samples_ms 2"},
        BadCase{"runsMoreThanTheSamples", edited([](auto& j) { j["runs"] = 3; }),
                "runs is 3, and its samples are of 2 runs"},
        BadCase{"runsAsText", edited([](auto& j) { j["runs"] = "2"; }),
                "runs is a string, and its samples are of 2 runs"},
        BadCase{"runsOfAnInvocationLessThanItsSamples",
                editedInvocations([](auto& j) { j["invocations"][0]["runs"] = 2; }),
                "invocations[0].runs is 2, and its samples are of 3 runs"},
        BadCase{"runsAtTheTopOfOneInvocation", editedInvocations([](auto& j) { j["runs"] = 3; }),
                "runs is 3, and its samples are of 5 runs"},
        BadCase{"aSampleAtTheTopThatNoInvocationHas",
                editedInvocations([](auto& j) { j["total"]["samples_ms"][3] = 110.5; }),
                "total.samples_ms is not the samples of its invocations one after another"},
        BadCase{"theInvocationsInAnotherOrderAtTheTop", editedInvocations([](auto& j) {
                  // After the swap the invocations give 110, 111, 100, 104, 102 where the top has
                  // 100, 104, 102, 110, 111. The counts still agree, with five runs in all, so the
                  // order alone is wrong. The phases are compared before the whole run, which is
                  // why phases[0] is the one named.
                  auto& invocations = j["invocations"];
                  std::swap(invocations[0], invocations[1]);
                }),
                "phases[0].samples_ms is not the samples of its invocations one after another"},
        BadCase{"aRunAtTheTopThatNoInvocationHas", editedInvocations([](auto& j) {
                  // A sixth run is added to all lists at the top, and runs is raised to match, so
                  // the top agrees with itself and passes the checks on counts. What remains is
                  // that the invocations hold 3 + 2 = 5 runs. Leaving out any of these edits would
                  // bring another message first.
                  for (auto& phase : j["phases"]) phase["samples_ms"].push_back(50);
                  j["total"]["samples_ms"].push_back(50);
                  j["runs"] = 6;
                }),
                "phases[0].samples_ms is not the samples of its invocations one after another"},
        BadCase{"anInvocationWithARunThatIsNotAtTheTop", editedInvocations([](auto& j) {
                  // The mirror image: the second invocation grows to three runs, consistent in
                  // itself, while the top keeps five against 3 + 3 = 6. The five at the top all
                  // match the invocations' first five, so a comparison that stopped at the end of
                  // the shorter list would miss the extra run.
                  auto& last = j["invocations"][1];
                  for (auto& phase : last["phases"]) phase["samples_ms"].push_back(50);
                  last["total"]["samples_ms"].push_back(50);
                  last["runs"] = 3;
                }),
                "phases[0].samples_ms is not the samples of its invocations one after another"}),
    [](const auto& info) { return std::string(info.param.name); });

// What is still a measurement: the times at the bounds themselves, invocations of different
// counts, and an export that does not say how many runs it made.
TEST(ExportReader, ReadsTimesAtTheBoundsAndCountsThatDifferBetweenInvocations) {
  const MeasurementExport bounds = parseExport(edited([](auto& j) {
                                                 // A millionth of a millisecond is one nanosecond,
                                                 // and 86400000 ms is 24 * 60 * 60 * 1000, one day.
                                                 // Both bounds belong to the accepted range; the
                                                 // nearest refused values are in the cases above and
                                                 // below, 0.00000099 and 86400000.0000001.
                                                 j["phases"][3]["samples_ms"][0] = 0.000001;
                                                 j["total"]["samples_ms"][1] = 86400000;
                                                 j.erase("runs");
                                               }),
                                               "x.json");
  EXPECT_EQ(bounds.samples_ms[3][0], 0.000001);
  EXPECT_EQ(bounds.samples_ms[kPhaseCount][1], 86400000);
  const MeasurementExport counts = parseExport(editedInvocations([](auto& j) {
                                                 // The count is removed at the top and in the first
                                                 // invocation but not in the second: runs is optional
                                                 // in each place by itself, and is compared with the
                                                 // samples where it is given.
                                                 j.erase("runs");
                                                 j["invocations"][0].erase("runs");
                                               }),
                                               "x.json");
  EXPECT_EQ(counts.invocation_medians_ms.size(), 2u);
  EXPECT_EQ(counts.samples_ms[kPhaseCount].size(), 5u);
}

// The fixture with one value written as raw JSON text, for what the library would not write
// itself: numbers beyond a double, nesting deeper than any stack.
constexpr const char* kHole = "(the raw value)";

// make_hole must put kHole where the raw text is to go. It is written out as a quoted string, and
// the quotes are replaced along with it, so [90,"(the raw value)"] becomes [90,1e400] and not a
// string holding 1e400. The hole has to be there: if find() misses it, replace() throws
// std::out_of_range.
std::string withRaw(const std::function<void(nlohmann::json&)>& make_hole, const std::string& raw) {
  std::string text = edited(make_hole);
  const std::string hole = std::string("\"") + kHole + "\"";
  return text.replace(text.find(hole), hole.size(), raw);
}

// nested(3, "1") is [[[1]]]. The object of the export around it counts as a level too, so
// nested(kDeepestExportNesting - 1) as a member's value just reaches the limit and
// nested(kDeepestExportNesting) is one past it.
std::string nested(std::size_t depth, const std::string& inside = "") {
  return std::string(depth, '[') + inside + std::string(depth, ']');
}

// A number too large, at the line and column where it starts (the edited text is one line).
BadCase tooLarge(const char* name, const std::function<void(nlohmann::json&)>& make_hole,
                 const std::string& raw) {
  // The expected column is found in the finished text, so the fixture can change without anyone
  // counting again. find() counts from 0 and columns from 1, hence the + 1. raw must not occur
  // earlier in the text, and a minus sign belongs to the number: for -1e400 the column is that of
  // the sign.
  const std::string text = withRaw(make_hole, raw);
  return {name, text,
          "is not an export of nopeustesti --measure: the number at line 1, column " +
              std::to_string(text.find(raw) + 1) + " is too large"};
}

// Bad syntax at the first of a byte in the text.
BadCase badSyntaxAt(const char* name, const std::string& text, char byte) {
  // The text must be one line, and byte must not occur in it before the place that is wrong.
  // Columns count bytes, not characters: in malformedUtf8InAString the two-byte "ö" of the
  // description comes before the bad byte. Taking a std::string lets the text hold a NUL, where a
  // C string would end.
  return {name, text,
          "is not JSON: it goes wrong at line 1, column " + std::to_string(text.find(byte) + 1)};
}

// The limit is spelt out here and in the Finnish message further down, while the cases build their
// nesting from kDeepestExportNesting; a new limit has to be written in all of them.
const std::string kTooDeep =
    "is not an export of nopeustesti --measure: its lists and objects nest more than 64 deep";

// Files made to break a reader: numbers past what a double holds, nesting that would exhaust
// the stack of whatever walks it (whether the reader needs the key or not), and values of a
// size that a message must not show.
INSTANTIATE_TEST_SUITE_P(
    Hostile, ExportReaderRefuses,
    ::testing::Values(
        tooLarge(
            "aSampleBeyondADouble", [](auto& j) { j["phases"][0]["samples_ms"][1] = kHole; },
            "1e400"),
        tooLarge(
            "aNegativeSampleBeyondADouble", [](auto& j) { j["total"]["samples_ms"][0] = kHole; },
            "-1e400"),
        tooLarge(
            "aPhaseNumberOfFourHundredDigits", [](auto& j) { j["phases"][2]["phase"] = kHole; },
            std::string("1").append(400, '0')),
        tooLarge(
            "anUnreadNumberBeyondADouble", [](auto& j) { j["load"] = kHole; }, "2e308"),
        BadCase{"aSampleBelowTheSmallestDouble",
                withRaw([](auto& j) { j["total"]["samples_ms"][1] = kHole; }, "1e-400"),
                "total.samples_ms[1] is 0.0, not a positive number of milliseconds"},
        BadCase{"aPhaseNumberBeyondEveryInteger",
                withRaw([](auto& j) { j["phases"][0]["phase"] = kHole; }, "18446744073709551616"),
                "its phases are not phases 1 to 4, each once"},
        BadCase{"aPhaseNumberOfTheLargestInteger",
                withRaw([](auto& j) { j["phases"][0]["phase"] = kHole; }, "18446744073709551615"),
                "its phases are not phases 1 to 4, each once"},
        BadCase{"aReadKeyNestedAHundredThousandDeep",
                withRaw([](auto& j) { j["description"] = kHole; }, nested(100000)), kTooDeep},
        BadCase{"anUnreadKeyNestedAHundredThousandDeep",
                withRaw([](auto& j) { j["kommentti"] = kHole; }, nested(100000)), kTooDeep},
        BadCase{"objectsNestedAHundredThousandDeep",
                withRaw([](auto& j) { j["kommentti"] = kHole; },
                        [] {
                          // Opens 100000 objects, puts a 0 in the innermost and closes them all.
                          // The text is valid JSON, so its depth is the one thing to refuse it
                          // for; the cases with nested() do the same with lists.
                          std::string text;
                          for (int i = 0; i < 100000; ++i) text += "{\"a\":";
                          return text + "0" + std::string(100000, '}');
                        }()),
                kTooDeep},
        BadCase{"oneLevelPastTheLimit",
                withRaw([](auto& j) { j["kommentti"] = kHole; }, nested(kDeepestExportNesting)),
                kTooDeep},
        // Deep, and cut short before it closes: the depth is what it meets first.
        BadCase{"nestedDeepAndCutShort", std::string("{\"a\":").append(100000, '['), kTooDeep},
        BadCase{"aSchemaVersionNestedToTheLimit",
                withRaw([](auto& j) { j["schema_version"] = kHole; },
                        nested(kDeepestExportNesting - 1, "1")),
                "its schema_version is a list, not a number"},
        BadCase{"aVersionOfTenThousandNumbers",
                edited([](auto& j) { j["version"] = std::vector<int>(10000, 1); }),
                "version is a list, not a string"},
        BadCase{"aHostOfABigObject", edited([](auto& j) {
                  // host is a string in the fixture, and the library throws when a string is
                  // indexed by a key, so it has to become an object before the loop can add k0 to
                  // k999.
                  j["host"] = nlohmann::json::object();
                  for (int i = 0; i < 1000; ++i)
                    j["host"][std::string("k").append(std::to_string(i))] = i;
                }),
                "host is an object, not a string"},
        badSyntaxAt("aNulInAKey",
                    std::string("{\"schema_version\": 1, \"ver") + '\0' + "sion\": 1}", '\0'),
        badSyntaxAt("malformedUtf8InAString",
                    withRaw([](auto& j) { j["host"] = kHole; }, "\"kone\xff\""), '\xff')),
    [](const auto& info) { return std::string(info.param.name); });

// Lists and objects to the limit, in a key the reader does not need.
TEST(ExportReader, ReadsWhatNestsToTheLimit) {
  // The lists and the export's own object make exactly kDeepestExportNesting levels. Together with
  // oneLevelPastTheLimit this pins the limit from both sides, and the host read afterwards shows
  // that reading goes on past the nested value.
  const std::string text =
      withRaw([](auto& j) { j["kommentti"] = kHole; }, nested(kDeepestExportNesting - 1));
  EXPECT_EQ(parseExport(text, "x.json").host, "kone7");
}

// The text with raw JSON put in just after the first brace of the first of a key.
std::string withMembersAfter(std::string text, const std::string& key, const std::string& raw) {
  // The brace looked for is the first one after the key, which need not be the key's own value:
  // for "phases" it is that of the first phase, inside the list. The key must be in the text. raw
  // goes in before the members already there, so it has to end with a comma, and the original
  // member becomes the second of the two.
  const std::size_t at = text.find('{', text.find("\"" + key + "\""));
  return text.insert(at + 1, raw);
}

// An export never gives a key twice, and which of the two to believe cannot be told: refused,
// in any object of the file, naming the key by its place (escapes decoded, as keys compare).
INSTANTIATE_TEST_SUITE_P(
    KeysGivenTwice, ExportReaderRefuses,
    ::testing::Values(
        BadCase{"atTheTop",
                [] {
                  // The added host comes first and is nested as deep as allowed, so depth is no
                  // reason to refuse it. By the time the second host is met, the reader has to be
                  // back at the top: the message must name plain host, with no indexes left over
                  // from the lists.
                  std::string twice = exportJson(fullFixture());
                  return twice.insert(twice.find('{') + 1,
                                      "\"host\": " + nested(kDeepestExportNesting - 1) + ",");
                }(),
                "the key host is given twice"},
        BadCase{"inTheContext",
                withMembersAfter(exportJson(fullFixture()), "context", "\"kernel\": \"x\","),
                "the key context.kernel is given twice"},
        BadCase{"writtenWithAnEscape",
                withMembersAfter(exportJson(fullFixture()), "context", "\"k\\u0065rnel\": 1,"),
                "the key context.kernel is given twice"},
        BadCase{"inAPhase",
                withMembersAfter(exportJson(fullFixture()), "phases", "\"samples_ms\": [1, 1],"),
                "the key phases[0].samples_ms is given twice"},
        BadCase{"inAnUnreadObjectOfAnInvocation",
                withMembersAfter(editedInvocations([](auto& j) {
                                   // The nested braces make {"a": {"b": 1}}, in a key the reader
                                   // has no use for. The "b" added in front then repeats two
                                   // objects down, and the message must give the whole path to it.
                                   j["invocations"][1]["muuta"] = {{"a", {{"b", 1}}}};
                                 }),
                                 "a", "\"b\": 2,"),
                "the key invocations[1].muuta.a.b is given twice"},
        BadCase{"inAListOfObjectsNobodyReads",
                withRaw([](auto& j) { j["kommentti"] = kHole; },
                        "[{\"a\": 1}, {\"b\": 1, \"c\": [0, {\"\": 1, \"\": 2}]}]"),
                "the key kommentti[1].c[1]. is given twice"},
        BadCase{"amongAThousandKeys",
                withRaw([](auto& j) { j["kommentti"] = kHole; },
                        [] {
                          // Writes k0 to k999 and then k999 once more, so the repeated key is the
                          // last of 1001 members and its twin stands right before it. The values
                          // differ, 0 and 1, but it is the key that is refused.
                          std::string object = "{";
                          for (int i = 0; i < 1000; ++i) {
                            object += "\"k" + std::to_string(i) + "\": 0, ";
                          }
                          return object + "\"k999\": 1}";
                        }()),
                "the key kommentti.k999 is given twice"}),
    [](const auto& info) { return std::string(info.param.name); });

// Numbers at the edges of a double, as the file writes them.
INSTANTIATE_TEST_SUITE_P(
    Edges, ExportReaderRefuses,
    ::testing::Values(
        BadCase{"aSampleBelowTheSmallestNormalDouble",
                withRaw([](auto& j) { j["phases"][2]["samples_ms"][1] = kHole; },
                        "2.2250738585072e-308"),
                "phases[2].samples_ms[1] is 0.0, not a positive number of milliseconds"},
        BadCase{"aSampleOfTheSmallestNormalDouble",
                withRaw([](auto& j) { j["phases"][2]["samples_ms"][1] = kHole; },
                        "2.2250738585072014e-308"),
                "phases[2].samples_ms[1] is 2.2250738585072014e-308, not a time from a "
                "nanosecond"},
        BadCase{"aSampleFarBelowEveryDouble",
                withRaw([](auto& j) { j["phases"][2]["samples_ms"][1] = kHole; },
                        "-0.000000000000000000000000001e-99999999999999999999"),
                "phases[2].samples_ms[1] is -0.0, not a positive number of milliseconds"},
        BadCase{"aSampleOfTheTextOfADay",
                withRaw([](auto& j) { j["total"]["samples_ms"][1] = kHole; }, "86400000.0000001"),
                "total.samples_ms[1] is 86400000.0000001, not a time from a nanosecond"}),
    [](const auto& info) { return std::string(info.param.name); });

// The kind of value is named in the user's language, within the sentence that names the key.
TEST(ExportReader, NamesTheKindOfValueInTheUsersLanguage) {
  // A named object, so that it lasts to the end of the test: the messages are made inside the
  // loop, when each text is parsed.
  const MessagesIn finnish("fi_FI.UTF-8");
  // One case for each way a message is put together: a kind against a single kind, a list against
  // an object, a place in the text, and the nesting limit. The third reason stops before the
  // column, which depends on the length of the fixture.
  const struct {
    std::string text;
    std::string reason;
  } cases[] = {{edited([](auto& j) { j["version"] = 1.1; }), "version on luku eikä merkkijono"},
               {edited([](auto& j) { j["context"] = nlohmann::json::array(); }),
                "context on lista eikä olio"},
               {withRaw([](auto& j) { j["total"]["samples_ms"][0] = kHole; }, "1e400"),
                "luku rivillä 1, sarakkeessa "},
               {withRaw([](auto& j) { j["x"] = kHole; }, nested(100)),
                "sen listoja ja olioita on sisäkkäin yli 64 tasoa"}};
  for (const auto& c : cases) {
    try {
      parseExport(c.text, "x.json");
      // Not FAIL(), which would leave the test at the first text wrongly read and hide the results
      // of the cases after it.
      ADD_FAILURE() << c.reason << ": read as an export";
    } catch (const BadExport& bad) {
      // Reason and opening are looked for as one string, so the reason must follow the colon
      // directly. This also shows that the sentence around it is in Finnish, not just the words
      // for the kinds.
      EXPECT_TRUE(contains(bad.what(),
                           "x.json ei ole mittaustilan (nopeustesti --measure) "
                           "vientitiedosto: " +
                               c.reason));
    }
  }
}

TEST(ExportReader, ReadsAFile) {
  TempDir dir;
  dir.write("kone7.json", exportJson(fullFixture()));
  // The path goes in and the content comes from the disk: the host can be right only if the file
  // was opened, read and parsed.
  EXPECT_EQ(readExport(dir.file("kone7.json")).host, "kone7");
}

TEST(ExportReader, RefusesWhatIsNoRegularFileWithoutWaitingOnIt) {
  TempDir dir;
  // Holds the names actually made in the directory. The FIFO is added after it has been created,
  // and so is left out on Windows, where that part is not compiled.
  std::vector<const char*> names{"folder.json"};
  ASSERT_EQ(::mkdir(dir.file("folder.json").c_str(), 0700), 0);
#ifndef _WIN32
  // A FIFO that no one writes would hold a plain open for ever.
  ASSERT_EQ(::mkfifo(dir.file("fifo.json").c_str(), 0600), 0);
  names.push_back("fifo.json");
#endif
  for (const char* name : names) {
    try {
      // Has to return by throwing. A reader that opened the FIFO in the ordinary way would wait
      // here for a writer, and the test would hang instead of failing.
      readExport(dir.file(name));
      ADD_FAILURE() << name << " read as an export";
    } catch (const BadExport& bad) {
      // The whole message is compared, not a part: the folder and the FIFO must give the same
      // reason, and nothing from the system may be added to it.
      EXPECT_EQ(bad.what(), "cannot read " + dir.file(name) + ": it is not a regular file");
    }
  }
}

TEST(ExportReader, TellsWhyAFileCannotBeRead) {
  TempDir dir;
  try {
    readExport(dir.file("missing.json"));
    FAIL() << "a missing file read";
  } catch (const BadExport& bad) {
    // The ending is the system's own text for a missing file, in English, so the test depends on
    // the messages being in that language when it runs.
    EXPECT_EQ(bad.what(),
              "cannot read " + dir.file("missing.json") + ": No such file or directory");
  }
}

TEST(ExportReader, NamesAFileWithControlBytesAsTheyAreWritten) {
  try {
    // The name holds a real escape byte, and ESC [2J tells a terminal to clear its screen. In the
    // message the byte must appear as the four visible characters \033, which the doubled
    // backslash below stands for, while the rest of the name stays as it is.
    parseExport("nope", "kone\033[2J.json");
    FAIL() << "read as an export";
  } catch (const BadExport& bad) {
    EXPECT_TRUE(contains(bad.what(), "kone\\033[2J.json is not JSON"));
  }
}

}  // namespace
}  // namespace nopeustesti::testing
