// Several invocations as one measurement: one invocation read back from the JSON it wrote, the
// median invocation and its median run, and the version 2 export that holds them all.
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

TEST(InvocationsTest, OutputThatIsNoWholeMeasurementIsRefused) {
  const std::string whole = jsonOf(oneProcess());
  const auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = whole;
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
  };
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"nothing", ""},
      {"cut off", whole.substr(0, whole.size() / 2)},
      {"cut short", replaced("\"cut_short\": false", "\"cut_short\": true")},
      {"no phases", replaced("\"phases\"", "\"stages\"")},
      {"a negative time", replaced("\"samples_ms\": [90.", "\"samples_ms\": [-90.")},
      {"a sample that is text", replaced("\"samples_ms\": [90.000000", "\"samples_ms\": [\"90\"")},
      {"a phase with fewer runs", replaced(", 3.500000]", "]")},
  };
  for (const auto& c : cases) {
    const auto read = invocationFromJson(c.text, 1);
    ASSERT_FALSE(read.ok()) << c.name;
    EXPECT_EQ(read.message(), "it wrote no whole measurement") << c.name;
    EXPECT_EQ(read.exitStatus(), kExitFailure) << c.name;
  }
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
