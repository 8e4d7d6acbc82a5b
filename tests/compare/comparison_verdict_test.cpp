// The comparison by invocations: Welch's test of their medians through the whole comparison
// (exports of schema 1 and 2 mixed), what it could have found, and how the text and JSON say
// it. The expected p-values and intervals are mpmath's, as in invocation_test_test.cpp.
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compare/comparison.h"
#include "compare/comparison_reports.h"
#include "compare/timed_fixtures.h"
#include "support/captured_output.h"
#include "support/export_file.h"
#include "text/messages.h"

namespace nopeustesti::testing {
namespace {

constexpr std::size_t kWholeRun = kPhaseCount;

// Runs around a level: the median is the level itself.
std::vector<double> runsAround(double level_ms) {
  return {level_ms - 1, level_ms + 0.5, level_ms, level_ms + 1, level_ms - 0.5};
}

// Each machine measured on a day of its own (by the last letter of its description), its
// invocations an hour apart: each a sitting of its own, none paired with another's.
int firstHourOf(const std::string& description) {
  return 24 * (description.back() - 'A');
}

// One machine in a single export of schema 2 with an invocation per level.
MeasurementExport inOneExport(const std::string& path, const std::string& description,
                              const std::vector<double>& levels_ms) {
  std::vector<std::vector<double>> invocations;
  for (const double level : levels_ms) invocations.push_back(runsAround(level));
  return parseExport(invocationsHourly(invocationsExportJson("kone", description, invocations),
                                       firstHourOf(description)),
                     path);
}

// One machine in an export of schema 1 per level, pooled by their description.
std::vector<MeasurementExport> inExportsOfOne(const std::string& description,
                                              const std::vector<double>& levels_ms) {
  std::vector<MeasurementExport> exports;
  for (std::size_t i = 0; i < levels_ms.size(); ++i) {
    const int hour = firstHourOf(description) + static_cast<int>(i);
    exports.push_back(parseExport(
        exportJson(madeAt(machineExport("kone", description, runsAround(levels_ms[i])), hour)),
        description + std::to_string(i) + ".json"));
  }
  return exports;
}

std::vector<MeasurementExport> joined(std::vector<MeasurementExport> first,
                                      const std::vector<MeasurementExport>& more) {
  first.insert(first.end(), more.begin(), more.end());
  return first;
}

// A p-value as the report gives it.
std::string pText(double p) {
  if (p < 0.001) return "<0.001";
  return formatted(p < 0.01 ? "%.3f" : "%.2f", p);
}

std::string textOf(const Comparison& comparison) {
  return captureOutput([&](std::FILE* out, std::FILE*) {
           writeComparisonText(comparison, out);
           return 0;
         })
      .out;
}

TEST(ComparisonByInvocations, TestsTheInvocationMediansOfMixedSchemas) {
  // The baseline in one export of three invocations, B in three exports of one.
  const Comparison comparison =
      compareExports(joined({inOneExport("a.json", "Kone A", {110, 108, 113})},
                            inExportsOfOne("Kone B", {100, 103, 101})),
                     {});
  ASSERT_EQ(comparison.entries.size(), 2u);
  EXPECT_EQ(comparison.entries[0].invocations, 3u);
  EXPECT_EQ(comparison.entries[0].files.size(), 1u);
  EXPECT_EQ(comparison.entries[1].invocations, 3u);
  EXPECT_EQ(comparison.entries[1].files.size(), 3u);
  // Every phase is a fixed share of the run, so each tests as the whole run does, but at the
  // phases' level of 0.05 / 4, with its interval at 98.75 %.
  for (std::size_t k = 0; k < kFigureCount; ++k) {
    const FigureComparison& figure = comparison.entries[1].figures[k];
    const bool phase = k < kPhaseCount;
    EXPECT_EQ(comparison.entries[1].test, VerdictTest::Sittings);
    EXPECT_DOUBLE_EQ(figure.significance_level, phase ? 0.0125 : 0.05) << k;
    EXPECT_NEAR(figure.speed_ratio, 1.08870970720275481590746544976569, 1e-12);
    EXPECT_NEAR(figure.speed_ratio_low.value_or(0),
                phase ? 1.00989185585991002459092452125 : 1.03922391264690644625919219107408, 1e-9)
        << k;
    EXPECT_NEAR(figure.speed_ratio_high.value_or(0),
                phase ? 1.17367896342549452008299742024 : 1.14055191776580072917340671485078, 1e-9)
        << k;
    EXPECT_NEAR(figure.p_value.value_or(1), 0.00850567387179418151401070850669188, 1e-9);
    EXPECT_EQ(figure.significant, true);
    EXPECT_TRUE(figure.detectable_difference_pct);
  }
  const FigureComparison& baseline = comparison.entries[0].figures[kWholeRun];
  EXPECT_EQ(baseline.p_value, std::nullopt);
  EXPECT_EQ(baseline.detectable_difference_pct, std::nullopt);
  // The runs themselves stay summarised over all invocations: 15 of them.
  EXPECT_EQ(comparison.entries[1].figures[kWholeRun].samples, 15u);
  EXPECT_EQ(comparison.entries[0].figures[kWholeRun].samples, 15u);
}

TEST(ComparisonByInvocations, SaysHowMuchItCouldHaveFoundFromThePooledSpread) {
  const std::vector<double> a{100, 106, 94};
  const std::vector<double> b{101, 95, 104};
  const Comparison comparison =
      compareExports(joined(inExportsOfOne("Kone A", a), inExportsOfOne("Kone B", b)), {});
  const FigureComparison& whole = comparison.entries[1].figures[kWholeRun];
  EXPECT_EQ(whole.significant, false);
  // The two sides' variances of the logarithms pooled: both have 2 degrees of freedom.
  const auto variance = [](const std::vector<double>& levels) {
    const LogLevels l = logLevelsOf(levels);
    return l.variance;
  };
  // The promise takes the upper 80 % bound of that spread, from its 4 degrees of freedom.
  DetectableDifferences detectable(0.05);
  const double spread = detectable.promisedSpread(std::sqrt((variance(a) + variance(b)) / 2), 4);
  EXPECT_NEAR(whole.detectable_difference_pct.value_or(0), detectable.detectablePct(spread, 3, 3),
              1e-12);
  EXPECT_EQ(whole.invocations_for_5_pct, detectable.invocationsFor(5, spread));
  EXPECT_EQ(whole.invocations_for_10_pct, detectable.invocationsFor(10, spread));
  ASSERT_TRUE(whole.invocations_for_10_pct);
  EXPECT_GT(*whole.invocations_for_5_pct, *whole.invocations_for_10_pct);
}

TEST(ComparisonByInvocations, GivesNoVerdictForASingleInvocation) {
  const std::vector<double> a{100, 106, 94};
  const Comparison comparison =
      compareExports(joined(inExportsOfOne("Kone A", a),
                            joined(inExportsOfOne("Kone B", {90}), inExportsOfOne("Kone C", {99}))),
                     {});
  for (std::size_t e = 1; e < 3; ++e) {
    const FigureComparison& whole = comparison.entries[e].figures[kWholeRun];
    EXPECT_EQ(whole.p_value, std::nullopt) << e;
    EXPECT_EQ(whole.significant, std::nullopt) << e;
    EXPECT_FALSE(whole.speed_ratio_low || whole.speed_ratio_high) << e;
    EXPECT_EQ(whole.detectable_difference_pct, std::nullopt) << e;
    // What more invocations would find comes from the baseline's own spread (its bound).
    DetectableDifferences detectable(0.05);
    EXPECT_EQ(whole.invocations_for_10_pct,
              detectable.invocationsFor(
                  10, detectable.promisedSpread(std::sqrt(logLevelsOf(a).variance), 2)))
        << e;
  }
  EXPECT_NEAR(comparison.entries[1].figures[kWholeRun].speed_ratio,
              std::exp(logLevelsOf(a).mean) / 90, 1e-12);
}

TEST(ComparisonByInvocations, TakesTheComparisonsSpreadWhereNeitherSideHasOne) {
  // A and B once each, C three times: C's spread tells what A and B would need.
  const std::vector<double> c{100, 106, 94};
  const Comparison comparison =
      compareExports(joined(inExportsOfOne("Kone A", {100}),
                            joined(inExportsOfOne("Kone B", {90}), inExportsOfOne("Kone C", c))),
                     {});
  DetectableDifferences detectable(0.05);
  EXPECT_EQ(comparison.entries[1].figures[kWholeRun].invocations_for_10_pct,
            detectable.invocationsFor(
                10, detectable.promisedSpread(std::sqrt(logLevelsOf(c).variance), 2)));
  // With no entry of several invocations there is no spread to tell from.
  const Comparison alone =
      compareExports(joined(inExportsOfOne("Kone A", {100}), inExportsOfOne("Kone B", {90})), {});
  EXPECT_EQ(alone.entries[1].figures[kWholeRun].invocations_for_10_pct, std::nullopt);
}

TEST(ComparisonByInvocations, SaysTheVerdictsInWords) {
  const std::vector<double> a{100, 106, 94};
  const std::vector<double> b{101, 95, 104};
  const Comparison comparison = compareExports(
      joined(joined(inExportsOfOne("Kone A", a), inExportsOfOne("Kone B", b)),
             joined(inExportsOfOne("Kone C", {80, 81, 79.5}), inExportsOfOne("Kone D", {99}))),
      {});
  const std::string text = textOf(comparison);
  const FigureComparison& b_whole = comparison.entries[1].figures[kWholeRun];
  const std::string b_line = formatted(
      "Kone B: no significant difference from Kone A (p = %.2f; 3 and 3 invocations); "
      "differences under %.0f %% cannot be found with 3 and 3 invocations; 10 %% "
      "needs %zu each, at least 10 minutes apart\n",
      *b_whole.p_value, std::ceil(*b_whole.detectable_difference_pct),
      *b_whole.invocations_for_10_pct);
  EXPECT_NE(text.find(b_line), std::string::npos) << b_line << "\nin\n" << text;
  // C is faster: the ratio with half its interval, then the test's p.
  const FigureComparison& c_whole = comparison.entries[2].figures[kWholeRun];
  const std::string c_line = formatted(
      "Kone C is %.2f \u00B1 %.2f times faster than Kone A (p = %s; 3 and 3 "
      "invocations)\n",
      c_whole.speed_ratio, (*c_whole.speed_ratio_high - *c_whole.speed_ratio_low) / 2,
      pText(*c_whole.p_value).c_str());
  EXPECT_NE(text.find(c_line), std::string::npos) << c_line << "\nin\n" << text;
  // The table marks each kind, and gives the whole run's p and the invocations.
  EXPECT_NE(text.find("Kone B        ~       ~       ~       ~          ~"), std::string::npos)
      << text;
  EXPECT_NE(text.find("Kone D        ?       ?       ?       ?          ?"), std::string::npos)
      << text;
  EXPECT_NE(text.find(formatted("  %.2f            3\n", *b_whole.p_value)), std::string::npos)
      << text;
}

TEST(ComparisonByInvocations, WritesWhatItCouldFindIntoTheJson) {
  const Comparison comparison = compareExports(
      joined(inExportsOfOne("Kone A", {100, 106, 94}), inExportsOfOne("Kone B", {101})), {});
  const nlohmann::json json = nlohmann::json::parse(captureOutput([&](std::FILE* out, std::FILE*) {
                                                      writeComparisonJson(comparison, out);
                                                      return 0;
                                                    }).out);
  EXPECT_EQ(json["unit"], "invocations");
  const nlohmann::json& total = json["entries"][1]["total"];
  EXPECT_TRUE(total["p_value"].is_null());
  EXPECT_TRUE(total["significant"].is_null());
  EXPECT_TRUE(total["detectable_difference_pct"].is_null());
  EXPECT_TRUE(total["invocations_for_5_pct"].is_number_unsigned());
  EXPECT_TRUE(total["invocations_for_10_pct"].is_number_unsigned());
  EXPECT_EQ(json["entries"][1]["invocations"], 1);
}

TEST(ComparisonByRuns, SaysItsVerdictsInRunsAndWarnsOfTheDrift) {
  const Comparison comparison =
      compareExports(joined(inExportsOfOne("Kone A", {100, 106}), inExportsOfOne("Kone B", {50})),
                     {.unit = CompareUnit::Runs});
  const std::string text = textOf(comparison);
  EXPECT_NE(text.find("~: no significant difference (Mann-Whitney U test, p not below 0.05; each "
                      "phase's not below 0.0125, as the four phases are one family)\n"),
            std::string::npos)
      << text;
  // Fully apart: the exact p of 5 against 10 runs is 2 / C(15, 5) = 0.00067.
  EXPECT_NE(text.find(formatted("Kone B is %.2f times faster than Kone A (p < 0.001; 5 and 10 "
                                "runs)",
                                comparison.entries[1].figures[kWholeRun].speed_ratio)),
            std::string::npos)
      << text;
  ASSERT_FALSE(comparison.warnings.empty());
  EXPECT_EQ(comparison.warnings.front().code, kWarnRunsIgnoreDrift);
}

}  // namespace
}  // namespace nopeustesti::testing
