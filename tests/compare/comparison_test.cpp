// The comparison of exports as a plain result: entries, ratios, tests, pooling, order and
// warnings. The machines' whole runs are evenly spread times, split among the phases in fixed
// shares, so that every figure below follows by hand from the times:
//   A: 100, 101, ..., 109 ms: median 104.5, the interval of 10 samples [x(2), x(9)] = [101, 108]
//   B: 50, 50.5, ..., 54.5 ms: median 52.25, interval [50.5, 54]: twice as fast as A
//   C: 125, 126.25, ..., 136.25 ms: median 130.625, interval [126.25, 135]: 0.8 times A's speed
#include "compare/comparison.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/export_file.h"

namespace nopeustesti::testing {
namespace {

constexpr std::size_t kWholeRun = kPhaseCount;

const std::vector<double> kTimesA = spreadTimes(100, 1, 10);
const std::vector<double> kTimesB = spreadTimes(50, 0.5, 10);
const std::vector<double> kTimesC = spreadTimes(125, 1.25, 10);

MeasurementExport exportOf(const std::string& path, const ExportFixture& fixture) {
  return parseExport(exportJson(fixture), path);
}

MeasurementExport machine(const std::string& path, const std::string& host,
                          const std::vector<double>& times_ms) {
  return exportOf(path, machineExport(host, std::nullopt, times_ms));
}

Comparison compared(const std::vector<MeasurementExport>& exports,
                    ComparisonSettings settings = {}) {
  return compareExports(exports, settings);
}

std::vector<std::string> labelsOf(const Comparison& comparison) {
  std::vector<std::string> labels;
  for (const ComparisonEntry& entry : comparison.entries) labels.push_back(entry.label);
  return labels;
}

std::vector<std::string> warningCodesOf(const Comparison& comparison) {
  std::vector<std::string> codes;
  for (const ComparisonWarning& warning : comparison.warnings) codes.push_back(warning.code);
  return codes;
}

const ComparisonWarning* warningOf(const Comparison& comparison, const std::string& code) {
  for (const ComparisonWarning& warning : comparison.warnings) {
    if (warning.code == code) return &warning;
  }
  return nullptr;
}

TEST(Comparison, GivesEachFigureItsSpeedRatioToTheBaseline) {
  const Comparison comparison =
      compared({machine("a.json", "a", kTimesA), machine("b.json", "b", kTimesB),
                machine("c.json", "c", kTimesC)});
  ASSERT_EQ(comparison.entries.size(), 3u);
  EXPECT_EQ(comparison.baseline, 0u);
  const struct {
    double median_ms, ci_low_ms, ci_high_ms, ratio;
  } expected[] = {{104.5, 101, 108, 1}, {52.25, 50.5, 54, 2}, {130.625, 126.25, 135, 0.8}};
  for (std::size_t e = 0; e < 3; ++e) {
    const ComparisonEntry& entry = comparison.entries[e];
    const FigureComparison& whole = entry.figures[kWholeRun];
    EXPECT_DOUBLE_EQ(whole.summary.median, expected[e].median_ms) << entry.label;
    EXPECT_DOUBLE_EQ(whole.summary.ci_low.value_or(0), expected[e].ci_low_ms) << entry.label;
    EXPECT_DOUBLE_EQ(whole.summary.ci_high.value_or(0), expected[e].ci_high_ms) << entry.label;
    EXPECT_EQ(whole.samples, 10u);
    // Every phase takes the same share of each run, so its ratio is the whole run's.
    for (const FigureComparison& figure : entry.figures) {
      EXPECT_NEAR(figure.speed_ratio, expected[e].ratio, 1e-12) << entry.label;
    }
    EXPECT_NEAR(entry.geomean_speed_ratio, expected[e].ratio, 1e-12) << entry.label;
  }
}

TEST(Comparison, ByRunsGivesTheRatiosIntervalFromTheTwoMediansIntervals) {
  const Comparison comparison =
      compared({machine("a.json", "a", kTimesA), machine("b.json", "b", kTimesB),
                machine("c.json", "c", kTimesC)},
               {.unit = CompareUnit::Runs});
  // The baseline's lower bound over the entry's upper one, and its upper over the entry's lower.
  const struct {
    double low, high;
  } expected[] = {
      {101.0 / 108, 108.0 / 101}, {101.0 / 54, 108.0 / 50.5}, {101.0 / 135, 108.0 / 126.25}};
  for (std::size_t e = 0; e < 3; ++e) {
    const FigureComparison& whole = comparison.entries[e].figures[kWholeRun];
    EXPECT_DOUBLE_EQ(whole.speed_ratio_low.value_or(0), expected[e].low) << e;
    EXPECT_DOUBLE_EQ(whole.speed_ratio_high.value_or(0), expected[e].high) << e;
  }
}

TEST(Comparison, ByRunsHasNoRatioIntervalWhereAMedianHasNone) {
  // Five samples have no interval of their median.
  const Comparison comparison =
      compared({machine("a.json", "a", kTimesA), machine("b.json", "b", spreadTimes(50, 1, 5))},
               {.unit = CompareUnit::Runs});
  const FigureComparison& whole = comparison.entries[1].figures[kWholeRun];
  EXPECT_FALSE(whole.summary.ci_low || whole.summary.ci_high);
  EXPECT_FALSE(whole.speed_ratio_low || whole.speed_ratio_high);
}

TEST(Comparison, ByRunsTestsEachEntryAgainstTheBaseline) {
  const Comparison comparison =
      compared({machine("a.json", "a", kTimesA), machine("b.json", "b", kTimesB),
                machine("d.json", "d", spreadTimes(100.5, 1, 10))},
               {.unit = CompareUnit::Runs});
  const ComparisonEntry& baseline = comparison.entries[0];
  for (const FigureComparison& figure : baseline.figures) {
    EXPECT_EQ(figure.p_value, std::nullopt);
    EXPECT_EQ(figure.significant, std::nullopt);
  }
  // B lies wholly below A: the one most extreme arrangement of C(20, 10) on each side.
  for (const FigureComparison& figure : comparison.entries[1].figures) {
    EXPECT_NEAR(figure.p_value.value_or(1), 2.0 / 184756, 1e-15);
    EXPECT_EQ(figure.significant, true);
  }
  // D interleaves with A half a millisecond up: U = 55 of 100 is near the middle.
  for (const FigureComparison& figure : comparison.entries[2].figures) {
    EXPECT_GT(figure.p_value.value_or(0), 0.5);
    EXPECT_EQ(figure.significant, false);
  }
}

TEST(Comparison, ByRunsIsSignificantBelowAlphaOnly) {
  // 50 and 50 samples 7.5 ms apart in steps of 1 ms: p = 0.016450 (from the exact counts).
  const std::vector<MeasurementExport> exports{machine("a.json", "a", spreadTimes(100, 1, 50)),
                                               machine("b.json", "b", spreadTimes(107.5, 1, 50))};
  for (const auto& [alpha, significant] :
       {std::pair{0.05, true}, std::pair{0.02, true}, std::pair{0.01, false}}) {
    const Comparison comparison = compared(exports, {.alpha = alpha, .unit = CompareUnit::Runs});
    const FigureComparison& whole = comparison.entries[1].figures[kWholeRun];
    EXPECT_NEAR(whole.p_value.value_or(0), 0.016450137297190092, 1e-12) << alpha;
    EXPECT_EQ(whole.significant, significant) << alpha;
    EXPECT_EQ(comparison.alpha, alpha);
  }
}

// The intervals of the median as the exports define them, for the counts the measuring mode
// makes: ranks [l, n + 1 - l] of the sorted samples (the samples are 1 to n out of order).
TEST(Comparison, TakesTheMedianIntervalOfTheExports) {
  const struct {
    int n;
    std::optional<double> low, high;
  } cases[] = {{5, std::nullopt, std::nullopt}, {6, 1, 6}, {10, 2, 9}, {100, 40, 61}};
  for (const auto& c : cases) {
    const Comparison comparison =
        compared({machine("a.json", "a", kTimesA), machine("b.json", "b", spreadTimes(1, 1, c.n))});
    const MedianInterval& summary = comparison.entries[1].figures[kWholeRun].summary;
    EXPECT_EQ(summary.ci_low, c.low) << "n = " << c.n;
    EXPECT_EQ(summary.ci_high, c.high) << "n = " << c.n;
    EXPECT_DOUBLE_EQ(summary.median, (c.n + 1) / 2.0) << "n = " << c.n;
  }
}

TEST(Comparison, PoolsTheExportsOfOneMachine) {
  // A second invocation of A 3 ms slower, and B between A's two.
  ExportFixture a1 = machineExport("kone-a", "Työkone 7", kTimesA);
  ExportFixture a2 = machineExport("kone-a", "Työkone 7", spreadTimes(103, 1, 10));
  const Comparison comparison = compared(
      {exportOf("a1.json", a1), machine("b.json", "kone-b", kTimesB), exportOf("a2.json", a2)});
  ASSERT_EQ(comparison.entries.size(), 2u);
  const ComparisonEntry& a = comparison.entries[0];
  EXPECT_EQ(a.files, (std::vector<std::string>{"a1.json", "a2.json"}));
  EXPECT_EQ(a.invocations, 2u);
  EXPECT_EQ(a.label, "Työkone 7");
  // 100 to 109 and 103 to 112 together: the 10th and 11th of the 20 sorted are 106 and 106;
  // the interval of 20 is [x(6), x(15)] = [104, 108].
  const FigureComparison& whole = a.figures[kWholeRun];
  EXPECT_EQ(whole.samples, 20u);
  EXPECT_DOUBLE_EQ(whole.summary.median, 106);
  EXPECT_DOUBLE_EQ(whole.summary.ci_low.value_or(0), 104);
  EXPECT_DOUBLE_EQ(whole.summary.ci_high.value_or(0), 108);
  // The ratio is of the invocations' geometric mean: A's medians are 104.5 and 107.5.
  EXPECT_NEAR(comparison.entries[1].figures[kWholeRun].speed_ratio,
              std::sqrt(104.5 * 107.5) / 52.25, 1e-12);
  EXPECT_EQ(comparison.files, 3u);
}

TEST(Comparison, KeepsTheFilesApartWithoutPooling) {
  const ExportFixture a = machineExport("kone-a", "Työkone 7", kTimesA);
  const Comparison comparison =
      compared({exportOf("tulokset/a1.json", a), exportOf("tulokset/a2.json", a)}, {.pool = false});
  // One machine's two files would be two rows of one name: each gets its file's name.
  EXPECT_EQ(labelsOf(comparison),
            (std::vector<std::string>{"Työkone 7 (a1.json)", "Työkone 7 (a2.json)"}));
  EXPECT_EQ(comparison.entries[0].files, std::vector<std::string>{"tulokset/a1.json"});
  EXPECT_TRUE(comparison.entries[0].baseline);
  EXPECT_FALSE(comparison.entries[1].baseline);
}

TEST(Comparison, PoolsOnlyTheSameDescriptionHostVersionAndBuildType) {
  const ExportFixture same = machineExport("kone-a", "Työkone 7", kTimesA);
  const auto changed = [&](const std::function<void(ExportFixture&)>& change) {
    ExportFixture other = same;
    change(other);
    return other;
  };
  const struct {
    const char* name;
    ExportFixture other;
    std::vector<std::string> labels;
    std::vector<std::string> warnings;
  } cases[] = {
      {"same", same, {"Työkone 7"}, {}},
      {"description",
       changed([](auto& f) { f.description = "Työkone 8"; }),
       {"Työkone 7", "Työkone 8"},
       {kWarnSingleInvocation}},
      {"host",
       changed([](auto& f) { f.host = "kone-b"; }),
       {"Työkone 7 (1.json)", "Työkone 7 (2.json)"},
       {kWarnSingleInvocation}},
      {"version",
       changed([](auto& f) { f.version = "1.2.0"; }),
       {"Työkone 7 (1.json)", "Työkone 7 (2.json)"},
       {kWarnMixedVersions, kWarnSingleInvocation}},
      {"buildType",
       changed([](auto& f) { f.build_type = "Debug"; }),
       {"Työkone 7 (1.json)", "Työkone 7 (2.json)"},
       {kWarnMixedBuildTypes, kWarnSingleInvocation}},
  };
  for (const auto& c : cases) {
    const Comparison comparison = compared({exportOf("1.json", same), exportOf("2.json", c.other)});
    EXPECT_EQ(labelsOf(comparison), c.labels) << c.name;
    EXPECT_EQ(warningCodesOf(comparison), c.warnings) << c.name;
  }
}

TEST(Comparison, LabelsByDescriptionElseHostElseFileName) {
  const Comparison comparison =
      compared({exportOf("a.json", machineExport("kone-a", "Työkone 7", kTimesA)),
                exportOf("b.json", machineExport("kone-b", std::nullopt, kTimesB)),
                exportOf("parvi/c.json", machineExport("", std::nullopt, kTimesC)),
                exportOf("d.json", machineExport("kone-d", "", kTimesC))});
  EXPECT_EQ(labelsOf(comparison),
            (std::vector<std::string>{"Työkone 7", "kone-b", "c.json", "kone-d"}));
}

// Escaped where it is shown: a terminal needs it escaped, JSON must carry the text itself.
TEST(Comparison, KeepsTheControlBytesOfALabelForEachOutputToShow) {
  const Comparison comparison =
      compared({exportOf("a.json", machineExport("kone-a", "\033]0;x\007", kTimesA)),
                machine("b.json", "kone-b", kTimesB)});
  EXPECT_EQ(comparison.entries[0].label, "\033]0;x\007");
}

TEST(Comparison, SortsByTheWholeRunAndKeepsTheBaseline) {
  const std::vector<MeasurementExport> exports{machine("a.json", "a", kTimesA),
                                               machine("c.json", "c", kTimesC),
                                               machine("b.json", "b", kTimesB)};
  const Comparison given = compared(exports);
  EXPECT_EQ(labelsOf(given), (std::vector<std::string>{"a", "c", "b"}));
  const Comparison sorted = compared(exports, {.sort = CompareSort::Total});
  EXPECT_EQ(labelsOf(sorted), (std::vector<std::string>{"b", "a", "c"}));
  EXPECT_EQ(sorted.baseline, 1u);
  EXPECT_EQ(sorted.baselineEntry().label, "a");
  EXPECT_TRUE(sorted.baselineEntry().baseline);
  EXPECT_NEAR(sorted.entries[0].figures[kWholeRun].speed_ratio, 2, 1e-12);
  EXPECT_EQ(sorted.entries[1].figures[kWholeRun].speed_ratio, 1);
  EXPECT_NEAR(sorted.entries[2].figures[kWholeRun].speed_ratio, 0.8, 1e-12);
}

TEST(Comparison, ByRunsWarnsOfTooFewSamplesForASignificantResult) {
  // The smallest p of the exact test: 2 / C(6, 3) = 0.1, 2 / C(7, 3) = 0.057, 2 / C(8, 4) =
  // 0.029, each against alpha.
  const struct {
    int n_baseline, n_entry;
    double alpha;
    bool warned;
  } cases[] = {{3, 3, 0.05, true}, {4, 3, 0.05, true},    {4, 4, 0.05, false},
               {4, 4, 0.02, true}, {10, 10, 2e-5, false}, {10, 10, 1e-5, true}};
  for (const auto& c : cases) {
    const Comparison comparison =
        compared({machine("a.json", "kone-a", spreadTimes(100, 1, c.n_baseline)),
                  machine("b.json", "kone-b", spreadTimes(50, 1, c.n_entry))},
                 {.alpha = c.alpha, .unit = CompareUnit::Runs});
    const ComparisonWarning* warning = warningOf(comparison, kWarnTooFewSamples);
    EXPECT_EQ(warning != nullptr, c.warned)
        << c.n_baseline << " and " << c.n_entry << " at " << c.alpha;
    if (warning && c.n_entry == 3 && c.n_baseline == 3) {
      EXPECT_EQ(warning->message,
                "too few samples for a significant result at alpha 0.05: kone-b (3 samples "
                "against 3: p is at least 0.1); make more runs (--runs) or more invocations");
    }
  }
}

TEST(Comparison, PassesOnTheFilesOwnWarnings) {
  ExportFixture warned = machineExport("kone-b", std::nullopt, kTimesB);
  warned.warnings = {{"spread", "phase 2 spreads over 5 %"}, {"load", "the load was 3.5"}};
  const Comparison comparison =
      compared({machine("a.json", "kone-a", kTimesA), exportOf("parvi/b.json", warned)});
  const ComparisonWarning* warning = warningOf(comparison, kWarnFileWarnings);
  ASSERT_NE(warning, nullptr);
  EXPECT_EQ(warning->message,
            "parvi/b.json warns of its own figures: phase 2 spreads over 5 %, the load was 3.5");
}

TEST(Comparison, WarnsOfEntriesFromASingleInvocation) {
  const ExportFixture a = machineExport("kone-a", std::nullopt, kTimesA);
  const ExportFixture b = machineExport("kone-b", std::nullopt, kTimesB);
  // Both pooled from two: no warning.
  const Comparison pooled = compared({exportOf("a1.json", a), exportOf("b1.json", b),
                                      exportOf("a2.json", a), exportOf("b2.json", b)});
  EXPECT_EQ(warningOf(pooled, kWarnSingleInvocation), nullptr);
  // B alone from one.
  const std::vector<MeasurementExport> b_once{exportOf("a1.json", a), exportOf("a2.json", a),
                                              exportOf("b1.json", b)};
  const Comparison one = compared(b_once);
  const ComparisonWarning* warning = warningOf(one, kWarnSingleInvocation);
  ASSERT_NE(warning, nullptr);
  EXPECT_EQ(warning->message,
            "kone-b comes from a single invocation, and one invocation cannot tell the machine "
            "from the moment: its figures have no verdict (?); measure each machine in several "
            "invocations spread over the time the comparison should hold for");
  // By runs the test has a verdict, whose interval cannot include the drift.
  const Comparison runs = compared(b_once, {.unit = CompareUnit::Runs});
  const ComparisonWarning* by_runs = warningOf(runs, kWarnSingleInvocation);
  ASSERT_NE(by_runs, nullptr);
  EXPECT_EQ(by_runs->message,
            "kone-b comes from a single invocation: its interval cannot include the drift "
            "between invocations, which on a shared or loaded machine is far larger than the "
            "spread within one; measure each machine in several invocations at different times");
}

// Files that carry the same warnings of their own give one line, each warning once with the
// entries whose files carry it, the first three named and the rest counted.
TEST(Comparison, GathersTheFilesOwnWarningsIntoOneLine) {
  std::vector<MeasurementExport> fleet{machine("a.json", "kone-a", kTimesA)};
  for (int k = 1; k <= 5; ++k) {
    ExportFixture loaded = machineExport("kone" + std::to_string(k), std::nullopt, kTimesB);
    loaded.warnings = {{"high_load", "the load average was 7.5"}};
    if (k == 2) loaded.warnings.push_back({"phase_spread", "phase 2 spreads over 5 %"});
    fleet.push_back(exportOf("kone" + std::to_string(k) + ".json", loaded));
  }
  // A second file of kone2 with the same warning names its entry once.
  ExportFixture again = machineExport("kone2", std::nullopt, kTimesB);
  again.warnings = {{"high_load", "the load average was 7.5"}};
  fleet.push_back(exportOf("kone2-b.json", again));
  const Comparison comparison = compared(fleet);
  const auto file_warnings = std::count_if(
      comparison.warnings.begin(), comparison.warnings.end(),
      [](const ComparisonWarning& warning) { return warning.code == kWarnFileWarnings; });
  EXPECT_EQ(file_warnings, 1);
  const ComparisonWarning* warning = warningOf(comparison, kWarnFileWarnings);
  ASSERT_NE(warning, nullptr);
  EXPECT_EQ(warning->message,
            "6 files warn of their own figures: the load average was 7.5 (kone1, kone2, kone3 "
            "and 2 more); phase 2 spreads over 5 % (kone2)");
  EXPECT_EQ(warning->entries,
            (std::vector<std::string>{"kone1", "kone2", "kone3", "kone4", "kone5"}));
  // The single invocations' warning names its entries the same way.
  const ComparisonWarning* single = warningOf(comparison, kWarnSingleInvocation);
  ASSERT_NE(single, nullptr);
  EXPECT_EQ(single->entries,
            (std::vector<std::string>{"kone-a", "kone1", "kone3", "kone4", "kone5"}));
  // What concerns the whole comparison names no entry.
  const Comparison runs = compared(fleet, {.unit = CompareUnit::Runs});
  const ComparisonWarning* drift = warningOf(runs, kWarnRunsIgnoreDrift);
  ASSERT_NE(drift, nullptr);
  EXPECT_TRUE(drift->entries.empty());
}

TEST(Comparison, NamesThreeEntriesOfAWarningAndCountsTheRest) {
  std::vector<MeasurementExport> fleet;
  for (int k = 1; k <= 12; ++k) {
    fleet.push_back(machine("kone" + std::to_string(k) + ".json", "kone" + std::to_string(k),
                            spreadTimes(100 + k, 1, 10)));
  }
  const Comparison comparison = compared(fleet);
  const ComparisonWarning* warning = warningOf(comparison, kWarnSingleInvocation);
  ASSERT_NE(warning, nullptr);
  EXPECT_EQ(warning->message.substr(0, warning->message.find(" come from")),
            "kone1, kone2, kone3 and 9 more");
}

TEST(Comparison, GivesTheDaysOfTheMeasurements) {
  ExportFixture first = machineExport("kone-a", std::nullopt, kTimesA);
  ExportFixture last = machineExport("kone-b", std::nullopt, kTimesB);
  ExportFixture undated = machineExport("kone-c", std::nullopt, kTimesC);
  first.timestamp = "2026-12-20T08:00:00Z";
  last.timestamp = "2026-12-24T23:59:59Z";
  undated.timestamp = std::nullopt;
  const Comparison comparison =
      compared({exportOf("b.json", last), exportOf("a.json", first), exportOf("c.json", undated)},
               {.compared_on = "2026-12-25"});
  EXPECT_EQ(comparison.first_measured_on, "2026-12-20");
  EXPECT_EQ(comparison.last_measured_on, "2026-12-24");
  EXPECT_EQ(comparison.compared_on, "2026-12-25");
  const Comparison none = compared({exportOf("c.json", undated), exportOf("c2.json", undated)});
  EXPECT_EQ(none.first_measured_on, std::nullopt);
}

}  // namespace
}  // namespace nopeustesti::testing
