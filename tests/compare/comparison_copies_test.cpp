// All copies at once: the copies' figures of --jobs exports compared by their throughput, each
// export one invocation of copies, against the first entry that has copies.
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "compare/comparison.h"
#include "compare/timed_fixtures.h"
#include "support/export_file.h"
#include "support/messages_in.h"

namespace nopeustesti::testing {
namespace {

constexpr std::size_t kWholeRun = kPhaseCount;

// One invocation of a machine: its single copy's runs, and with jobs its copies' whole-run
// median (split among the phases as the runs are) and scaling. Each made at an hour of its own,
// by its number and its machine's last letter ("a2.json" of kone-b at 5), a sitting of its own.
MeasurementExport invocation(const std::string& path, const std::string& host, double single_ms,
                             int jobs = 0, double copies_ms = 0, double scaling = 0,
                             const std::string& processor = "Testisuoritin 3000") {
  const int number = std::isdigit(static_cast<unsigned char>(path[1])) ? path[1] - '0' : 0;
  const int hour = 2 * number + (host.back() - 'a');
  std::string json =
      exportJson(madeAt(machineExport(host, std::nullopt, spreadTimes(single_ms, 1, 10)), hour));
  if (jobs > 0) json = withCopies(json, jobs, copies_ms, scaling);
  const std::string marker = "Testisuoritin 3000";
  json.replace(json.find(marker), marker.size(), processor);
  return parseExport(json, path);
}

// The same, its copies timed from their common release, as this version times them.
MeasurementExport releasedInvocation(const std::string& path, const std::string& host,
                                     double single_ms, int jobs, double copies_ms, double scaling) {
  nlohmann::ordered_json json = nlohmann::ordered_json::parse(
      withCopies(exportJson(machineExport(host, std::nullopt, spreadTimes(single_ms, 1, 10))), jobs,
                 copies_ms, scaling));
  json["jobs_timed_from"] = "release";
  return parseExport(json.dump(2), path);
}

const ComparisonEntry& entryOf(const Comparison& comparison, const std::string& label) {
  for (const ComparisonEntry& entry : comparison.entries) {
    if (entry.label == label) return entry;
  }
  throw std::runtime_error("no entry " + label);
}

const ComparisonWarning* warningOf(const Comparison& comparison, const std::string& code) {
  for (const ComparisonWarning& warning : comparison.warnings) {
    if (warning.code == code) return &warning;
  }
  return nullptr;
}

TEST(ComparisonCopies, ComparesTheThroughputOfAllCopiesAtOnce) {
  // A ran 4 copies, B 8: B's copies take less time for twice the work.
  const std::vector<MeasurementExport> exports{
      invocation("a1.json", "kone-a", 100, 4, 120, 3.3),
      invocation("b1.json", "kone-b", 50, 8, 100, 4.0),
      invocation("a2.json", "kone-a", 101, 4, 122, 3.4),
      invocation("b2.json", "kone-b", 51, 8, 101, 4.1),
      invocation("a3.json", "kone-a", 100, 4, 121, 3.2),
      invocation("b3.json", "kone-b", 50, 8, 102, 3.9),
  };
  const Comparison comparison = compareExports(exports, {});
  const ComparisonEntry& a = entryOf(comparison, "kone-a");
  const ComparisonEntry& b = entryOf(comparison, "kone-b");
  ASSERT_TRUE(a.copies);
  ASSERT_TRUE(b.copies);
  EXPECT_TRUE(a.copies->baseline);
  EXPECT_FALSE(b.copies->baseline);
  EXPECT_EQ(a.copies->count, 4);
  EXPECT_EQ(b.copies->count, 8);
  EXPECT_EQ(b.copies->invocations, 3u);
  // The copies' median, and the median of the invocations' whole-run scalings.
  EXPECT_DOUBLE_EQ(b.copies->figures[kWholeRun].summary.median, 101);
  EXPECT_DOUBLE_EQ(a.copies->scaling, 3.3);
  EXPECT_DOUBLE_EQ(b.copies->scaling, 4.0);
  // The throughput's ratio: the geometric means of a single run's worth of work at once.
  const double work_a = std::cbrt(120.0 / 4 * 121.0 / 4 * 122.0 / 4);
  const double work_b = std::cbrt(100.0 / 8 * 101.0 / 8 * 102.0 / 8);
  for (std::size_t k = 0; k < kFigureCount; ++k) {
    const FigureComparison& figure = b.copies->figures[k];
    EXPECT_NEAR(figure.speed_ratio, work_a / work_b, 1e-9) << k;
    ASSERT_TRUE(figure.p_value) << k;
    EXPECT_TRUE(*figure.significant) << k;
    ASSERT_TRUE(figure.speed_ratio_low && figure.speed_ratio_high) << k;
    EXPECT_LT(*figure.speed_ratio_low, figure.speed_ratio);
    EXPECT_GT(*figure.speed_ratio_high, figure.speed_ratio);
    EXPECT_TRUE(figure.detectable_difference_pct) << k;
  }
  EXPECT_DOUBLE_EQ(a.copies->figures[kWholeRun].speed_ratio, 1);
  EXPECT_FALSE(a.copies->figures[kWholeRun].p_value);
  // The single copy is compared as ever, beside them: its medians are 104.5 or 105.5 ms
  // against 54.5 or 55.5.
  EXPECT_NEAR(b.figures[kWholeRun].speed_ratio,
              std::cbrt(104.5 * 105.5 * 104.5 / (54.5 * 55.5 * 54.5)), 1e-9);
  // Each entry names its processor.
  EXPECT_EQ(a.processor, "Testisuoritin 3000");
  EXPECT_EQ(a.processors, 4);
  EXPECT_EQ(warningOf(comparison, kWarnMixedProcessors), nullptr);
  EXPECT_EQ(warningOf(comparison, kWarnMixedJobs), nullptr);
}

TEST(ComparisonCopies, LeavesOutTheEntriesWithoutCopiesAndTakesTheFirstWithThemAsBaseline) {
  const std::vector<MeasurementExport> exports{
      invocation("a.json", "kone-a", 100),
      invocation("b.json", "kone-b", 50, 8, 100, 4.0),
      invocation("c1.json", "kone-c", 80, 4, 100, 3.2),
      invocation("c2.json", "kone-c", 80),
  };
  const Comparison comparison = compareExports(exports, {});
  EXPECT_FALSE(entryOf(comparison, "kone-a").copies);
  const ComparisonEntry& b = entryOf(comparison, "kone-b");
  const ComparisonEntry& c = entryOf(comparison, "kone-c");
  ASSERT_TRUE(b.copies);
  ASSERT_TRUE(c.copies);
  EXPECT_TRUE(b.copies->baseline);
  // Of kone-c's two exports, one has copies: one invocation of them, and no verdict.
  EXPECT_EQ(c.copies->invocations, 1u);
  const FigureComparison& whole = c.copies->figures[kWholeRun];
  EXPECT_NEAR(whole.speed_ratio, (4.0 / 100) / (8.0 / 100), 1e-9);
  EXPECT_FALSE(whole.p_value);
  EXPECT_FALSE(whole.significant);
  // Sorted, the copies' baseline stays the same entry.
  const Comparison sorted = compareExports(exports, {.sort = CompareSort::Total});
  EXPECT_TRUE(entryOf(sorted, "kone-b").copies->baseline);
  EXPECT_FALSE(entryOf(sorted, "kone-c").copies->baseline);
  // None with copies: no copies anywhere.
  const Comparison none = compareExports({exports[0], exports[3]}, {.pool = false});
  for (const ComparisonEntry& entry : none.entries) EXPECT_FALSE(entry.copies);
}

TEST(ComparisonCopies, WarnsOfAnEntryWhoseExportsDisagree) {
  const std::vector<MeasurementExport> exports{
      invocation("a1.json", "kone-a", 100, 4, 120, 3.3, "Suoritin X"),
      invocation("a2.json", "kone-a", 100, 8, 200, 4.0, "Suoritin Y"),
      invocation("b.json", "kone-b", 50, 4, 60, 3.3),
  };
  const Comparison comparison = compareExports(exports, {});
  const ComparisonEntry& a = entryOf(comparison, "kone-a");
  EXPECT_EQ(a.processor, "Suoritin X");
  EXPECT_EQ(a.copies->count, 4);
  const ComparisonWarning* processors = warningOf(comparison, kWarnMixedProcessors);
  ASSERT_NE(processors, nullptr);
  EXPECT_EQ(processors->entries, std::vector<std::string>{"kone-a"});
  EXPECT_EQ(processors->message,
            "the exports of kone-a name different processors: each entry shows its first "
            "file's; keep different machines apart with --no-pool or a description");
  const ComparisonWarning* jobs = warningOf(comparison, kWarnMixedJobs);
  ASSERT_NE(jobs, nullptr);
  EXPECT_EQ(jobs->entries, std::vector<std::string>{"kone-a"});
}

// Copies timed from their release: the time until the last ended is jobs × the single copy's
// median ÷ the scaling, so a single run's worth of work at once took the single median ÷ the
// scaling, whatever the copies' own median (given here far from it, as it is under a machine
// whose copies take turns).
TEST(ComparisonCopies, TheThroughputOfCopiesTimedFromTheReleaseIsTheirScalingsWork) {
  const std::vector<MeasurementExport> exports{
      releasedInvocation("a1.json", "kone-a", 100, 4, 40, 3.0),
      releasedInvocation("b1.json", "kone-b", 50, 2, 10, 2.0),
      releasedInvocation("a2.json", "kone-a", 101, 4, 41, 3.1),
      releasedInvocation("b2.json", "kone-b", 51, 2, 11, 1.9),
      releasedInvocation("a3.json", "kone-a", 100, 4, 42, 2.9),
      releasedInvocation("b3.json", "kone-b", 50, 2, 12, 2.1),
  };
  const Comparison comparison = compareExports(exports, {});
  const ComparisonEntry& b = entryOf(comparison, "kone-b");
  ASSERT_TRUE(b.copies);
  // The single copies' whole-run medians are 104.5 or 105.5 ms against 54.5 or 55.5.
  const double work_a = std::cbrt(104.5 / 3.0 * 105.5 / 3.1 * 104.5 / 2.9);
  const double work_b = std::cbrt(54.5 / 2.0 * 55.5 / 1.9 * 54.5 / 2.1);
  EXPECT_NEAR(b.copies->figures[kWholeRun].speed_ratio, work_a / work_b, 1e-9);
  // The copies' median stays a figure of its own.
  EXPECT_DOUBLE_EQ(b.copies->figures[kWholeRun].summary.median, 11);
  EXPECT_EQ(warningOf(comparison, kWarnMixedCopiesTiming), nullptr);
}

// An entry that pools copies timed the old way with copies timed from the release is warned
// of, by name; kept apart, each file is of one kind.
TEST(ComparisonCopies, WarnsOfAnEntryThatPoolsOldAndNewCopiesTiming) {
  const MessagesIn english("C");
  const std::vector<MeasurementExport> exports{
      invocation("a1.json", "kone-a", 100, 4, 120, 3.3),
      releasedInvocation("a2.json", "kone-a", 100, 4, 120, 3.2),
      releasedInvocation("b1.json", "kone-b", 50, 4, 60, 3.3),
      releasedInvocation("b2.json", "kone-b", 50, 4, 61, 3.4),
      invocation("c1.json", "kone-c", 80, 4, 100, 3.2),
      invocation("c2.json", "kone-c", 80, 4, 101, 3.1),
  };
  const Comparison comparison = compareExports(exports, {});
  const ComparisonWarning* timing = warningOf(comparison, kWarnMixedCopiesTiming);
  ASSERT_NE(timing, nullptr);
  EXPECT_EQ(timing->entries, std::vector<std::string>{"kone-a"});
  EXPECT_EQ(timing->message,
            "the exports of kone-a time their copies in two ways: the older ones each copy from "
            "its own start, leaving out its wait for a processor, the newer ones from the moment "
            "all were let go; pooled, their copies' figures are not of one kind: measure again "
            "with one version, or keep the files apart with --no-pool");
  EXPECT_EQ(warningOf(compareExports(exports, {.pool = false}), kWarnMixedCopiesTiming), nullptr);
}

}  // namespace
}  // namespace nopeustesti::testing
