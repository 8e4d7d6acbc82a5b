// Several invocations as one measurement: one invocation read back from the JSON it wrote, the
// median invocation and its median run, and the version 2 export that holds them all.
#include <sys/stat.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "measure/measure_invocations.h"
#include "measure/measurement.h"
#include "measure/measurement_reports.h"
#include "support/captured_output.h"
#include "support/measured_runs.h"
#include "support/temp_dir.h"

namespace nopeustesti::testing {
namespace {

using nlohmann::json;

MachineContext contextOf(double load_average) {
  MachineContext context;
  context.processor = "Testisuoritin 3000";
  context.processors = 4;
  context.kernel = "Linux 6.1.0";
  context.load_average = load_average;
  context.version = "1.1.0";
  context.build_type = "Release";
  context.optimised = true;
  return context;
}

std::string jsonOf(const Measurement& measurement) {
  return captureOutput([&](std::FILE* out, std::FILE*) {
           writeMeasurementJson(measurement, out);
           return 0;
         })
      .out;
}

std::string textOf(const Measurement& measurement) {
  return captureOutput([&](std::FILE* out, std::FILE*) {
           writeMeasurementText(measurement, out);
           return 0;
         })
      .out;
}

// One invocation as its process measures it: two warm-ups and three counted runs, the median
// one (whole run 101.7 ms) with classic times of its own.
Measurement oneProcess() {
  return measurementOf(contextOf(0.5), {runOfPhases({110, 4, 3, 3}), runOfPhases({105, 4, 3, 2})},
                       {runOfPhases({90, 3, 2, 1}), runOfPhases({100, 4, 2.5, 1}),
                        runOfPhases({95, 3.5, 2, 1.2}, {0.09f, 0.01f, 0, 0, 0.1f})});
}

// An invocation whose counted runs take these whole times (all in phase 1).
InvocationMeasurement invocationOf(int pid, std::vector<double> totals_ms) {
  InvocationMeasurement invocation;
  invocation.pid = pid;
  invocation.timestamp = "2027-01-02T18:00:0" + std::to_string(pid % 10) + "Z";
  invocation.context_json = R"({"processor": "Testisuoritin 3000", "load_average": 0.5})";
  for (const double total_ms : totals_ms)
    invocation.counted.push_back(runOfPhases({total_ms, 0, 0, 0}));
  std::vector<double> totals = totals_ms;
  invocation.total = summarise(std::move(totals));
  // The lower middle, as the process itself chooses it.
  std::vector<std::size_t> order(totals_ms.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return totals_ms[a] < totals_ms[b]; });
  invocation.median_run = order[(order.size() - 1) / 2];
  invocation.counted[invocation.median_run].classic.seconds = {0.1f * pid, 0, 0, 0, 0.1f * pid};
  return invocation;
}

TEST(InvocationsTest, AnInvocationReadsBackWhatItsProcessMeasured) {
  const Measurement measured = oneProcess();
  const auto read = invocationFromJson(jsonOf(measured), 4242);
  ASSERT_TRUE(read.ok()) << read.message();
  EXPECT_EQ(read->pid, 4242);
  EXPECT_EQ(read->timestamp, measured.timestamp);
  EXPECT_EQ(json::parse(read->context_json).at("processor"), "Testisuoritin 3000");
  ASSERT_EQ(read->counted.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    for (int k = 0; k < kFigureCount; ++k) {
      EXPECT_NEAR(read->counted[i].figureMs(k), measured.counted[i].figureMs(k), 1e-6)
          << "run " << i << ", figure " << k;
    }
  }
  // The first warm-up whole, the second by its whole time.
  ASSERT_EQ(read->warmups.size(), 2u);
  EXPECT_NEAR(read->warmups[0].phaseMs(1), 110, 1e-6);
  EXPECT_NEAR(read->warmups[1].totalMs(), 114, 1e-6);
  EXPECT_EQ(read->median_run, measured.median_run);
  EXPECT_EQ(read->counted[read->median_run].classic.seconds, measured.medianRun().classic.seconds);
  EXPECT_DOUBLE_EQ(read->total.median, 101.7);
}

// Runs that tie in their whole time, more of them than a sort orders by insertion alone: the
// process that measured them and the measurement that reads its export choose the same median
// run, so that the classic times it wrote are those of the run they belong to.
TEST(InvocationsTest, RunsThatTieLeaveTheMedianRunWhereTheProcessChoseIt) {
  const struct {
    const char* name;
    int runs;
    int distinct;  // whole times among them
  } cases[] = {{"two times", 41, 2}, {"three times", 40, 3}, {"all the same", 33, 1}};
  for (const auto& c : cases) {
    std::vector<MeasuredRun> counted;
    for (int i = 0; i < c.runs; ++i) {
      // Each run's own phases, to tell the runs apart; the whole time one of a few.
      const double first = 10 + 0.001 * i;
      const double whole = 100 + 5 * ((i * 7) % c.distinct);
      counted.push_back(runOfPhases({first, whole - first - 2, 1, 1}));
    }
    Measurement measured = measurementOf(contextOf(0.5), {runOfPhases({1, 1, 1, 1})}, counted);
    measured.counted[measured.median_run].classic.seconds = {0.25f, 0, 0, 0, 0.25f};
    const auto read = invocationFromJson(jsonOf(measured), 1);
    ASSERT_TRUE(read.ok()) << c.name << ": " << read.message();
    EXPECT_EQ(read->median_run, measured.median_run) << c.name;
    // Its classic times go with its own phases.
    EXPECT_NEAR(read->counted[read->median_run].phaseMs(1), measured.medianRun().phaseMs(1), 1e-9)
        << c.name;
  }
}

// The export of a measurement of invocations, each the one in text: whole, and of schema 2.
std::string severalInvocations(const std::string& text) {
  const auto one = invocationFromJson(text, 1);
  EXPECT_TRUE(one.ok()) << one.message();
  if (!one) return text;
  return jsonOf(measurementOfInvocations(contextOf(0.5), {*one, *one}));
}

// What an invocation writes is read as strictly as a user's export, and what the measurement
// keeps of it beside that as strictly; the reason names the key at fault.
TEST(InvocationsTest, OutputThatIsNoWholeMeasurementIsRefused) {
  const std::string whole = jsonOf(oneProcess());
  const auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = whole;
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
  };
  const std::string not_an_export = "its output is not an export of nopeustesti --measure: ";
  const struct {
    const char* name;
    std::string text;
    std::string why;
  } cases[] = {
      {"nothing", "", "its output is not JSON: it goes wrong at line 1, column 1"},
      {"cut off", whole.substr(0, whole.size() / 2),
       "its output is not JSON: it goes wrong at line 15, column 98"},
      {"cut short", replaced("\"cut_short\": false", "\"cut_short\": true"),
       "it wrote no whole measurement"},
      {"no phases", replaced("\"phases\"", "\"stages\""),
       not_an_export + "it lacks the key phases"},
      {"a negative time", replaced("\"samples_ms\": [90.", "\"samples_ms\": [-90."),
       not_an_export + "phases[0].samples_ms[0] is -90.0, not a positive number of milliseconds"},
      {"a sample that is text", replaced("\"samples_ms\": [90.000000", "\"samples_ms\": [\"90\""),
       not_an_export +
           "phases[0].samples_ms[0] is a string, not a positive number of milliseconds"},
      {"a phase with fewer runs", replaced(", 3.500000]", "]"),
       not_an_export +
           "phases[1].samples_ms holds 2 samples and total.samples_ms 3: a run gives one of each"},
      {"a key given twice", replaced("\"host\":", "\"host\": \"kone\", \"host\":"),
       not_an_export + "the key host is given twice"},
      {"several invocations", severalInvocations(whole),
       not_an_export + "its schema_version is 2, and an invocation writes 1"},
      {"cut short unsaid", replaced("\"cut_short\": false", "\"cut_short\": null"),
       not_an_export + "cut_short is null, not true or false"},
      {"no time stamp", replaced("\"timestamp\":", "\"time\":"),
       not_an_export + "it lacks the key timestamp"},
      {"a time stamp that is a number",
       replaced("\"timestamp\": \"", "\"timestamp\": 7, \"t\": \""),
       not_an_export + "timestamp is a number, not a string"},
      {"a warm-up time of 0", replaced("\"warmup_total_ms\": [120.", "\"warmup_total_ms\": [0."),
       not_an_export + "warmup_total_ms[0] is 0.0, not a positive number of milliseconds"},
      {"no first warm-up", replaced("\"warmup\": {", "\"warmup\": null, \"first\": {"),
       not_an_export + "warmup is null, not an object"},
      {"a warm-up of three phases", replaced("[110.000000, 4.000000,", "[114.000000,"),
       not_an_export + "warmup.phases_ms holds 3 times, and a run has 4 phases"},
      {"no classic times", replaced("\"classic\":", "\"shown\":"),
       not_an_export + "it lacks the key classic"},
      {"a classic time that is text", replaced("\"phase1\": 0.09", "\"phase1\": \"0.09\""),
       not_an_export + "classic.phase1 is a string, not a number or null"},
  };
  for (const auto& c : cases) {
    const auto read = invocationFromJson(c.text, 1);
    ASSERT_FALSE(read.ok()) << c.name;
    EXPECT_EQ(read.message(), c.why) << c.name;
    EXPECT_EQ(read.exitStatus(), kExitFailure) << c.name;
  }
}

// A process that writes what is no export ends the invocations as one that fails does, its
// reason told; the one before it is kept.
TEST(InvocationsTest, AProcessThatWritesNoExportEndsThemWithTheReason) {
#ifdef _WIN32
  GTEST_SKIP()
      << "its invocations are a shell script; the Windows children are this test program's own";
#endif
  const TempDir folder;
  const std::string whole = jsonOf(oneProcess());
  folder.write("one.json", whole);
  folder.write("bad.json", whole.substr(0, whole.find("\"host\"")) + "\"runs\": 3}\n");
  // The first invocation writes a whole export, the second one without its host.
  folder.write("child.sh", "#!/bin/sh\ncase \"$NOPEUSTESTI_INVOCATION\" in\n  1/*) cat " +
                               folder.file("one.json") + " ;;\n  *) cat " +
                               folder.file("bad.json") + " ;;\nesac\n");
  ASSERT_EQ(::chmod(folder.file("child.sh").c_str(), 0700), 0);
  InvocationsPlan plan;
  plan.count = 3;
  plan.program = folder.file("child.sh");
  const TerminationNoted termination;
  const InvocationsOutcome outcome = measureInvocations(plan, termination);
  EXPECT_EQ(outcome.finished.size(), 1u);
  EXPECT_FALSE(outcome.cut_short);
  EXPECT_EQ(outcome.failure,
            "invocation 2 of 3 failed: its output is not an export of nopeustesti --measure: it "
            "lacks the key host");
}

// The time stamp and the context go into the measurement's own export as the process wrote
// them: the context object byte for byte, in its own order of keys.
TEST(InvocationsTest, TheTimeStampAndContextAreAsTheProcessWroteThem) {
  Measurement measured = oneProcess();
  measured.timestamp = "2027-01-03T18:00:00Z";
  const std::string text = jsonOf(measured);
  const auto read = invocationFromJson(text, 1);
  ASSERT_TRUE(read.ok()) << read.message();
  EXPECT_EQ(read->timestamp, "2027-01-03T18:00:00Z");
  const std::size_t from = text.find("\"context\": ") + std::string("\"context\": ").size();
  const std::size_t to = text.find("},\n  \"phases\"", from) + 1;
  EXPECT_EQ(read->context_json, text.substr(from, to - from));
}

// The classic times an invocation could not show are null in its export, and 0 in its run.
TEST(InvocationsTest, AClassicTimeOfNullIsReadAsNone) {
  std::string text = jsonOf(oneProcess());
  const std::string shown = "\"phase1\": 0.09";
  ASSERT_NE(text.find(shown), std::string::npos) << text;
  text.replace(text.find(shown), shown.size(), "\"phase1\": null");
  const auto read = invocationFromJson(text, 1);
  ASSERT_TRUE(read.ok()) << read.message();
  EXPECT_EQ(read->counted[read->median_run].classic.seconds[0], 0.0f);
  EXPECT_FLOAT_EQ(read->counted[read->median_run].classic.seconds[4], 0.1f);
}

TEST(InvocationsTest, TheMedianInvocationIsTheLowerMiddleOfTheirMedians) {
  const struct {
    std::vector<std::vector<double>> totals;  // each invocation's whole runs
    std::size_t median_invocation;
    double median_run_ms;
  } cases[] = {
      {{{70, 71, 72}}, 0, 71},
      {{{80, 81, 82}, {60, 61, 62}, {70, 75, 71}}, 2, 71},
      // An even count: the lower of the two middle ones.
      {{{80, 81}, {60, 61}, {70, 72}, {90, 91}}, 2, 70},
      {{{62, 61}, {61, 60}}, 1, 60},
  };
  for (const auto& c : cases) {
    std::vector<InvocationMeasurement> invocations;
    for (std::size_t i = 0; i < c.totals.size(); ++i) {
      invocations.push_back(invocationOf(100 + static_cast<int>(i), c.totals[i]));
    }
    const Measurement measurement = measurementOfInvocations(contextOf(0.5), invocations);
    EXPECT_EQ(measurement.median_invocation, c.median_invocation);
    EXPECT_DOUBLE_EQ(measurement.medianRun().totalMs(), c.median_run_ms);
    // The classic times are the median invocation's own median run's.
    EXPECT_FLOAT_EQ(measurement.medianRun().classic.total(),
                    0.1f * (100 + static_cast<int>(c.median_invocation)));
    std::vector<double> every;
    for (const auto& totals : c.totals) every.insert(every.end(), totals.begin(), totals.end());
    ASSERT_EQ(measurement.counted.size(), every.size());
    for (std::size_t i = 0; i < every.size(); ++i) {
      EXPECT_DOUBLE_EQ(measurement.counted[i].totalMs(), every[i]);
    }
  }
}

TEST(InvocationsTest, TheExportHoldsEachInvocationBesideTheirRunsTogether) {
  const Measurement measurement = measurementOfInvocations(
      contextOf(0.5), {invocationOf(101, {80, 81}), invocationOf(102, {60, 61, 62})});
  const json exported = json::parse(jsonOf(measurement));
  EXPECT_EQ(exported.at("schema_version"), 2);
  EXPECT_EQ(exported.at("runs"), 5);
  EXPECT_EQ(exported.at("total").at("samples_ms"), json::parse("[80, 81, 60, 61, 62]"));
  EXPECT_EQ(exported.at("total").at("median_ms"), 62);
  const json& invocations = exported.at("invocations");
  ASSERT_EQ(invocations.size(), 2u);
  EXPECT_EQ(invocations[0].at("pid"), 101);
  EXPECT_EQ(invocations[1].at("timestamp"), "2027-01-02T18:00:02Z");
  EXPECT_EQ(invocations[1].at("context").at("load_average"), 0.5);
  EXPECT_EQ(invocations[1].at("runs"), 3);
  EXPECT_EQ(invocations[1].at("total").at("samples_ms"), json::parse("[60, 61, 62]"));
  ASSERT_EQ(invocations[1].at("phases").size(), 4u);
  EXPECT_EQ(invocations[1].at("phases")[0].at("phase"), 1);
  EXPECT_EQ(invocations[1].at("phases")[0].at("samples_ms"), json::parse("[60, 61, 62]"));
  EXPECT_EQ(invocations[1].at("phases")[3].at("samples_ms"), json::parse("[0, 0, 0]"));
}

TEST(InvocationsTest, AMeasurementInOneProcessStaysInTheFirstVersion) {
  const json exported = json::parse(jsonOf(oneProcess()));
  EXPECT_EQ(exported.at("schema_version"), 1);
  EXPECT_FALSE(exported.contains("invocations"));
}

TEST(InvocationsTest, TheTextShowsEachInvocationsWholeRunAndMarksTheMedianOne) {
  const Measurement measurement = measurementOfInvocations(
      contextOf(0.5), {invocationOf(101, {80, 81}), invocationOf(102, {60, 61, 62}),
                       invocationOf(103, {70, 72, 74})});
  const std::string text = textOf(measurement);
  EXPECT_NE(text.find("8 runs in 3 invocations"), std::string::npos) << text;
  EXPECT_NE(text.find("  invocation         median    spread    runs\n"
                      "           1       80.500      0.62 %       2\n"
                      "           2       61.000      1.64 %       3\n"
                      "           3       72.000 *    2.78 %       3\n"
                      "* the median invocation, whose median run gives the results screen's "
                      "times\n"),
            std::string::npos)
      << text;
}

TEST(InvocationsTest, TheMarkdownShowsEachInvocationsWholeRunTheMedianOneInBold) {
  const Measurement measurement = measurementOfInvocations(
      contextOf(0.5), {invocationOf(101, {80, 81}), invocationOf(102, {60, 61, 62})});
  const std::string markdown = captureOutput([&](std::FILE* out, std::FILE*) {
                                 writeMeasurementMarkdown(measurement, out);
                                 return 0;
                               }).out;
  EXPECT_NE(markdown.find("| invocation | median | spread | runs |\n"
                          "| ---: | ---: | ---: | ---: |\n"
                          "| 1 | 80.500 | 0.62 % | 2 |\n"
                          "| **2** | 61.000 | 1.64 % | 3 |\n"),
            std::string::npos)
      << markdown;
}

}  // namespace
}  // namespace nopeustesti::testing
