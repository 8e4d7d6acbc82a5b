// The comparison in time as the outputs say it: the test each entry was compared by (sittings or
// pairs), its sittings and pairs, the warnings of a single sitting, of invocations left out of
// the pairs and of exports without time stamps, and intervals that agree with their verdicts at
// every level.
#include <cmath>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compare/comparison.h"
#include "compare/comparison_reports.h"
#include "compare/drift_model.h"
#include "support/captured_output.h"

namespace nopeustesti::testing {
namespace {

// Builds made-up exports whose start times and levels are chosen by hand or drawn from a drifting
// machine, runs them through compareExports and checks the chosen test, the counts of sittings and
// pairs, p-values, intervals and warnings. Several tests then write the same Comparison as text or
// JSON and look for the matching words or fields. A's exports always come first and are read back
// as entry 0, the baseline, with B as entry 1. Index kPhaseCount in the figure arrays is the whole
// run; the indices below it are the phases.
constexpr std::size_t kWholeRun = kPhaseCount;

// An invocation of a machine at minute (from 2027-01-01), its runs around level_ms.
MeasurementExport at(double minute, const std::string& description, double level_ms,
                     const std::string& host = "kone") {
  MeasurementExport exported;
  exported.path = description + "-" + std::to_string(minute) + ".json";
  exported.description = description;
  exported.host = host;
  exported.version = "1.1.0";
  exported.build_type = "Release";
  // Minutes become seconds, so a fraction sets bursts: minute 0.1 starts 6 seconds after minute 0.
  exported.timestamp = isoTimestamp(kModelStart + minute * 60);
  for (std::size_t k = 0; k < kFigureCount; ++k) {
    // A phase gets a quarter of the level and the whole run all of it, so the ratio between two
    // machines is the same in every figure.
    const double share = k == kWholeRun ? 1 : 0.25;
    // The level must stay in the middle of the three: the medians below are read from index 1, not
    // computed. A level of 100 gives 99, 100, 101 for the whole run and 24.75, 25, 25.25 for a
    // phase.
    exported.samples_ms[k] = {level_ms * share * 0.99, level_ms * share, level_ms * share * 1.01};
  }
  std::array<double, kFigureCount> medians{};
  for (std::size_t k = 0; k < kFigureCount; ++k) medians[k] = exported.samples_ms[k][1];
  exported.invocation_medians_ms.push_back(medians);
  // Runs parallel to invocation_medians_ms: one median array, one time stamp.
  exported.invocation_timestamps.push_back(exported.timestamp);
  return exported;
}

std::string textOf(const Comparison& comparison) {
  return captureOutput([&](std::FILE* out, std::FILE*) {
           writeComparisonText(comparison, out);
           return 0;
         })
      .out;
}

nlohmann::json jsonOf(const Comparison& comparison) {
  // parse throws on malformed text, so broken JSON fails the calling test before any field is
  // looked at.
  return nlohmann::json::parse(captureOutput([&](std::FILE* out, std::FILE*) {
                                 writeComparisonJson(comparison, out);
                                 return 0;
                               }).out);
}

// Gives the first warning with the code, or nullptr if there is none. The pointer reaches into the
// comparison's own list, so the comparison must outlive it.
const ComparisonWarning* warningOf(const Comparison& comparison, const std::string& code) {
  for (const ComparisonWarning& warning : comparison.warnings) {
    if (warning.code == code) return &warning;
  }
  return nullptr;
}

// A taken in turn with B a minute later, B 5 % faster; the machine's level wanders by several
// per cent from pair to pair, which the pairs take out.
std::vector<MeasurementExport> inTurn(int pairs, bool one_more_of_a) {
  const double levels[] = {100, 106, 97, 103, 95, 108, 101, 99};
  std::vector<MeasurementExport> a, b;
  for (int i = 0; i < pairs; ++i) {
    const double level = levels[i % 8];
    // The factor alternates so that the pairs differ a little among themselves. Pair 0 has A at
    // 99.7 and B at 95.24, a ratio of 1.047; pair 1 has 106.32 and 100.95, a ratio of 1.053.
    // Without it every pair would give 1.05 and there would be no spread to test against.
    a.push_back(at(2.0 * i, "A", level * (i % 2 ? 1.003 : 0.997)));
    b.push_back(at(2.0 * i + 1, "B", level / 1.05));
  }
  // For six pairs this one starts at minute 12, a minute after the last B, whose partner is the A
  // of minute 10.
  if (one_more_of_a) a.push_back(at(2.0 * pairs, "A", 100));
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(ComparisonInTime, PairsInvocationsTakenInTurnAndSaysSo) {
  const Comparison comparison = compareExports(inTurn(6, false), {});
  const ComparisonEntry& b = comparison.entries[1];
  EXPECT_EQ(b.test, VerdictTest::Paired);
  EXPECT_EQ(b.pairs, 6u);
  EXPECT_EQ(b.unpaired_invocations, 0u);
  EXPECT_EQ(b.figures[kWholeRun].significant, true);
  // Three factors of 0.997 and three of 1.003 have a geometric mean of 0.999996, so they all but
  // cancel and leave the ratio at 1.05.
  EXPECT_NEAR(b.figures[kWholeRun].speed_ratio, 1.05, 0.002);
  EXPECT_EQ(warningOf(comparison, kWarnUnpaired), nullptr);
  const std::string text = textOf(comparison);
  EXPECT_NE(text.find("B is 1.05 \u00B1 0.016 times faster than A (p < 0.001; 6 pairs of "
                      "invocations)\n"),
            std::string::npos)
      << text;
  const nlohmann::json json = jsonOf(comparison);
  EXPECT_EQ(json["entries"][1]["test"], "paired");
  EXPECT_EQ(json["entries"][1]["pairs"], 6);
  EXPECT_EQ(json["entries"][1]["unpaired_invocations"], 0);
  // The baseline is not tested against itself, so its test is null.
  EXPECT_TRUE(json["entries"][0]["test"].is_null());
  EXPECT_EQ(json["pair_seconds"], 180);
  // Unpaired, the sittings' test sees the wandering level and finds nothing.
  std::vector<MeasurementExport> apart = inTurn(6, false);
  // Only B's host changes; levels and minutes stay as they were, so the loss of the pairs alone
  // accounts for the other verdict.
  for (MeasurementExport& exported : apart) {
    if (exported.description == "B") exported.host = "toinen";
  }
  const Comparison unpaired = compareExports(apart, {});
  EXPECT_EQ(unpaired.entries[1].test, VerdictTest::Sittings);
  // significant is optional: false means a test was made and found nothing, where nullopt would
  // mean no verdict at all.
  EXPECT_EQ(unpaired.entries[1].figures[kWholeRun].significant, false);
}

TEST(ComparisonInTime, LeavesOutTheInvocationWithoutAPartnerAndSaysSo) {
  const Comparison comparison = compareExports(inTurn(6, true), {});
  const ComparisonEntry& b = comparison.entries[1];
  EXPECT_EQ(b.test, VerdictTest::Paired);
  EXPECT_EQ(b.pairs, 6u);
  EXPECT_EQ(b.unpaired_invocations, 1u);
  const ComparisonWarning* warning = warningOf(comparison, kWarnUnpaired);
  ASSERT_NE(warning, nullptr);
  EXPECT_EQ(warning->message,
            "paired with the baseline invocation by invocation, 1 invocation without a partner "
            "left out (B)");
  EXPECT_NE(textOf(comparison).find("; 6 pairs of invocations, 1 left out)"), std::string::npos);
}

TEST(ComparisonInTime, GivesNoVerdictFromOneSittingAndSaysWhy) {
  // A in a burst of three, B spread over three hours; B twice as fast.
  const std::vector<MeasurementExport> exports{
      at(0, "A", 100),           at(0.1, "A", 101),         at(0.2, "A", 99),
      at(30, "B", 50, "toinen"), at(90, "B", 51, "toinen"), at(150, "B", 50, "toinen")};
  const Comparison comparison = compareExports(exports, {});
  EXPECT_EQ(comparison.entries[0].sittings, 1u);
  EXPECT_EQ(comparison.entries[1].sittings, 3u);
  const FigureComparison& whole = comparison.entries[1].figures[kWholeRun];
  // A single sitting has no spread between sittings, so there is neither a p-value nor an
  // interval; the speed ratio is still given.
  EXPECT_EQ(whole.p_value, std::nullopt);
  EXPECT_FALSE(whole.speed_ratio_low || whole.speed_ratio_high);
  // What spread sittings would need comes from B's.
  EXPECT_TRUE(whole.invocations_for_10_pct);
  const ComparisonWarning* warning = warningOf(comparison, kWarnSingleSitting);
  ASSERT_NE(warning, nullptr);
  EXPECT_EQ(warning->entries, std::vector<std::string>{"A"});
  EXPECT_EQ(warning->message,
            "A was measured in one sitting (its invocations begun within 10 minutes of each "
            "other), and one sitting cannot tell the machine from the hour: no verdict (?); "
            "spread its invocations out with --pause, or measure it again later");
  const std::string text = textOf(comparison);
  // The ratio is that of the geometric means, 99.997 / 50.331 = 1.99. The counts name B first,
  // then A: 3 and 1 sittings.
  EXPECT_NE(text.find("B: no verdict, as one sitting cannot tell the machine from the hour (B is "
                      "1.99 times faster than A; 3 and 3 invocations in 3 and 1 sittings)"),
            std::string::npos)
      << text;
}

TEST(ComparisonInTime, TakesTheSittingsForTheUnits) {
  // A in two bursts of three, two hours apart, B in three spread invocations.
  const std::vector<MeasurementExport> exports{
      at(0, "A", 100),           at(0.1, "A", 101),         at(0.2, "A", 99),
      at(120, "A", 104),         at(120.1, "A", 103),       at(120.2, "A", 105),
      at(30, "B", 90, "toinen"), at(90, "B", 93, "toinen"), at(150, "B", 91, "toinen")};
  const Comparison comparison = compareExports(exports, {});
  EXPECT_EQ(comparison.entries[0].sittings, 2u);
  const FigureComparison& whole = comparison.entries[1].figures[kWholeRun];
  // Welch's t of the sittings' levels: A's the geometric means of its bursts.
  const double a1 = std::log(100.0 * 101 * 99) / 3;
  const double a2 = std::log(104.0 * 103 * 105) / 3;
  const double b = std::log(90.0 * 93 * 91) / 3;
  // About 101.98 / 91.33 = 1.117. Both bursts hold three invocations, so a mean over all six would
  // give this ratio too; it is the sitting counts below that tell the units apart.
  EXPECT_NEAR(whole.speed_ratio, std::exp((a1 + a2) / 2 - b), 1e-12);
  ASSERT_TRUE(whole.p_value);
  const std::string text = textOf(comparison);
  EXPECT_NE(text.find("; 3 and 6 invocations in 3 and 2 sittings"), std::string::npos) << text;
  const nlohmann::json json = jsonOf(comparison);
  EXPECT_EQ(json["entries"][0]["sittings"], 2);
  EXPECT_EQ(json["entries"][1]["test"], "sittings");
  EXPECT_TRUE(json["entries"][1]["pairs"].is_null());
  EXPECT_EQ(json["sitting_seconds"], 600);
}

TEST(ComparisonInTime, WarnsOfExportsWithoutTimeStampsAndTakesEachForASitting) {
  std::vector<MeasurementExport> exports{at(0, "A", 100), at(60, "A", 102), at(30, "B", 90, "b"),
                                         at(90, "B", 91, "b")};
  for (MeasurementExport& exported : exports) {
    exported.timestamp.reset();
    // One empty stamp, not an empty list, keeps the list as long as the invocation medians.
    exported.invocation_timestamps = {std::nullopt};
  }
  const Comparison comparison = compareExports(exports, {});
  EXPECT_EQ(comparison.entries[0].sittings, 2u);
  EXPECT_TRUE(comparison.entries[1].figures[kWholeRun].p_value);
  const ComparisonWarning* warning = warningOf(comparison, kWarnNoTimestamps);
  ASSERT_NE(warning, nullptr);
  EXPECT_EQ(warning->entries, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(warning->message,
            "4 files give no time stamps for their invocations: each counts as one sitting of "
            "its own (A, B)");
  // Keeps the first A, its stamps already cleared, and adds a B with stamps, so just one file
  // lacks them and the message turns singular. The path in it has six decimals because
  // std::to_string writes a double that way.
  exports.resize(1);
  exports.push_back(at(30, "B", 90, "b"));
  const Comparison single = compareExports(exports, {});
  const ComparisonWarning* one = warningOf(single, kWarnNoTimestamps);
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->message,
            "A-0.000000.json gives no time stamp for its invocations: it counts as one sitting "
            "of its own (A)");
}

// Over many comparisons of a drifting machine, by sittings and by pairs, at two levels: each
// figure's interval holds 1 exactly when its difference is not significant, the phases at
// alpha / 4 and the whole run at alpha.
TEST(ComparisonInTime, GivesIntervalsThatAgreeWithTheirVerdicts) {
  int significant_phases = 0;
  int significant_wholes = 0;
  for (const double alpha : {0.05, 0.10}) {
    // The tables are built for one alpha, so each level needs its own, and the options passed
    // along with them must carry the same alpha.
    StatisticsCache tables(alpha);
    for (int c = 0; c < 200; ++c) {
      DriftingMachine machine(900 + c);
      std::vector<MeasurementExport> a, b;
      const bool paired = c % 2 == 0;
      for (int i = 0; i < 6; ++i) {
        // Paired, A starts every 2 minutes with B a minute later, within the 180 seconds of a
        // pair. Otherwise A runs from minute 0 to 75 and B from 90 to 165, too far apart to pair,
        // and steps of 15 minutes make each invocation a sitting of its own.
        const double minute = paired ? 2.0 * i : 15.0 * i;
        a.push_back(machine.invocation(minute, "A", 1));
        b.push_back(machine.invocation(minute + (paired ? 1 : 90), "B", 1.03));
      }
      a.insert(a.end(), b.begin(), b.end());
      const Comparison comparison = compareExports(a, {.alpha = alpha}, tables);
      const ComparisonEntry& entry = comparison.entries[1];
      EXPECT_EQ(entry.test, paired ? VerdictTest::Paired : VerdictTest::Sittings);
      for (std::size_t k = 0; k < kFigureCount; ++k) {
        const FigureComparison& figure = entry.figures[k];
        EXPECT_DOUBLE_EQ(figure.significance_level, k == kWholeRun ? alpha : alpha / 4);
        // Must be an ASSERT, as the lines below dereference all three.
        ASSERT_TRUE(figure.p_value && figure.speed_ratio_low && figure.speed_ratio_high);
        // The bounds count as inside, which matches the strict comparison of p with its level: p
        // equal to the level is not significant, and 1 then lies on the bound.
        const bool holds_one = *figure.speed_ratio_low <= 1 && 1 <= *figure.speed_ratio_high;
        EXPECT_EQ(holds_one, !*figure.significant) << alpha << ", " << c << ", " << k;
        EXPECT_EQ(*figure.significant, *figure.p_value < figure.significance_level);
        (k == kWholeRun ? significant_wholes : significant_phases) += *figure.significant;
      }
    }
  }
  // Both kinds of verdict occurred, so that the agreement was tried both ways.
  EXPECT_GT(significant_wholes, 0);
  EXPECT_GT(significant_phases, 0);
  // Two alphas times 200 comparisons give 400 whole-run verdicts, so fewer than 400 means at least
  // one was not significant.
  EXPECT_LT(significant_wholes, 400);
}

TEST(ComparisonInTime, MovesTheVerdictAndItsIntervalWithAlpha) {
  // Spread invocations whose whole-run p lies between 0.05 and 0.10.
  const std::vector<MeasurementExport> exports{
      at(0, "A", 100),           at(60, "A", 104),
      at(120, "A", 98),          at(30, "B", 95.5, "toinen"),
      at(90, "B", 97, "toinen"), at(150, "B", 95, "toinen")};
  // The same exports go in twice, so p stays at 0.0937 and only the level moves: not below 0.05,
  // but below 0.10.
  const Comparison at_five = compareExports(exports, {.alpha = 0.05});
  const Comparison at_ten = compareExports(exports, {.alpha = 0.10});
  const FigureComparison& five = at_five.entries[1].figures[kWholeRun];
  const FigureComparison& ten = at_ten.entries[1].figures[kWholeRun];
  ASSERT_TRUE(five.p_value);
  ASSERT_GT(*five.p_value, 0.05);
  ASSERT_LT(*five.p_value, 0.10);
  // mpmath: p = 0.0937, the interval's lower bound 0.98295 at 95 % and 1.00159 at 90 %.
  EXPECT_NEAR(*five.p_value, 0.0937214427707930201152277630433, 1e-9);
  EXPECT_EQ(five.significant, false);
  EXPECT_NEAR(*five.speed_ratio_low, 0.982953447876150195787214207018, 1e-9);
  EXPECT_EQ(ten.significant, true);
  // The lower bound has passed 1 here, while at 0.05 it was still under it, so interval and
  // verdict turn together.
  EXPECT_NEAR(*ten.speed_ratio_low, 1.00158860575595983551056561362, 1e-9);
  const nlohmann::json json = jsonOf(at_ten);
  // The interval's level is 1 minus the figure's significance level: 1 - 0.10 = 0.9 for the whole
  // run, 1 - 0.10 / 4 = 0.975 for a phase.
  EXPECT_DOUBLE_EQ(json["entries"][1]["total"]["interval_level"].get<double>(), 0.9);
  EXPECT_DOUBLE_EQ(json["entries"][1]["phases"][0]["interval_level"].get<double>(), 0.975);
  EXPECT_DOUBLE_EQ(json["phase_alpha"].get<double>(), 0.025);
  EXPECT_NE(textOf(at_ten).find("90 % for the whole run and 97.5 % for each phase"),
            std::string::npos);
}

}  // namespace
}  // namespace nopeustesti::testing
