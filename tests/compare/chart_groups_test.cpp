// The chart's groups as data: which groups a comparison gets, the bar of each row in them and
// what the bar's look says, and the bars counted against the chart's limit.
#include "compare/chart_groups.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "report/figure_names.h"

namespace nopeustesti::testing {
namespace {

FigureComparison figureOf(double ratio, std::optional<double> p, std::optional<bool> significant) {
  FigureComparison figure;
  figure.speed_ratio = ratio;
  figure.speed_ratio_low = ratio * 0.9;
  figure.speed_ratio_high = ratio * 1.1;
  figure.p_value = p;
  figure.significant = significant;
  return figure;
}

struct VerdictCase {
  const char* name;
  FigureComparison figure;
  bool baseline;
  BarVerdict verdict;
};

class ChartBarVerdict : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(ChartBarVerdict, FollowsTheFiguresTest) {
  const VerdictCase& c = GetParam();
  const ChartBar bar = barOf(c.figure, c.baseline);
  EXPECT_EQ(bar.verdict, c.verdict);
  EXPECT_DOUBLE_EQ(bar.ratio, c.figure.speed_ratio);
  EXPECT_EQ(bar.low, c.figure.speed_ratio_low);
  EXPECT_EQ(bar.high, c.figure.speed_ratio_high);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChartBarVerdict,
    ::testing::Values(
        // The baseline has no p of its own, and is no entry without a verdict for it.
        VerdictCase{"baseline", figureOf(1, std::nullopt, std::nullopt), true,
                    BarVerdict::Baseline},
        VerdictCase{"faster", figureOf(2, 0.001, true), false, BarVerdict::Faster},
        VerdictCase{"slower", figureOf(0.8, 0.001, true), false, BarVerdict::Slower},
        // A significant difference that rounds to the baseline's speed counts as not slower.
        VerdictCase{"asFastAsTheBaseline", figureOf(1, 0.01, true), false, BarVerdict::Faster},
        VerdictCase{"notSignificant", figureOf(1.01, 0.4, false), false,
                    BarVerdict::NotSignificant},
        // A single invocation on either side: no p, whatever the ratio.
        VerdictCase{"untested", figureOf(2, std::nullopt, std::nullopt), false,
                    BarVerdict::NoVerdict}),
    [](const auto& info) { return std::string(info.param.name); });

// Three entries, the first the baseline; those named in with_copies have all copies' figures,
// the first of them the copies' baseline.
Comparison comparisonOf(const std::vector<bool>& with_copies) {
  Comparison comparison;
  bool copies_baseline = true;
  for (std::size_t e = 0; e < with_copies.size(); ++e) {
    ComparisonEntry entry;
    entry.baseline = e == 0;
    for (FigureComparison& figure : entry.figures) {
      figure = entry.baseline ? figureOf(1, std::nullopt, std::nullopt)
                              : figureOf(1.5 + static_cast<double>(e), 0.01, true);
    }
    if (with_copies[e]) {
      CopiesComparison& copies = entry.copies.emplace();
      copies.baseline = copies_baseline;
      copies.figures[kPhaseCount] =
          copies_baseline ? figureOf(1, std::nullopt, std::nullopt) : figureOf(0.5, 0.01, true);
      copies_baseline = false;
    }
    comparison.entries.push_back(entry);
  }
  return comparison;
}

TEST(ChartGroups, AreTheFiguresOfTheSingleCopy) {
  const Comparison comparison = comparisonOf({false, false, false});
  const std::vector<ChartGroup> groups = chartGroupsOf(comparison);
  ASSERT_EQ(groups.size(), static_cast<std::size_t>(kFigureCount));
  for (int k = 0; k < kFigureCount; ++k) {
    const ChartGroup& group = groups[static_cast<std::size_t>(k)];
    EXPECT_EQ(group.heading, nameOfFigure(k));
    ASSERT_EQ(group.bars.size(), 3u);
    EXPECT_EQ(group.bars[0]->verdict, BarVerdict::Baseline);
    for (std::size_t row = 1; row < 3; ++row) {
      ASSERT_TRUE(group.bars[row]) << k << " " << row;
      EXPECT_DOUBLE_EQ(group.bars[row]->ratio, 1.5 + static_cast<double>(row));
      EXPECT_EQ(group.bars[row]->verdict, BarVerdict::Faster);
    }
  }
  EXPECT_EQ(chartBarsOf(groups), 15u);
}

// All copies' group comes last, with a bar only in the rows of entries with copies: its
// baseline is the copies' own, which need not be the comparison's.
TEST(ChartGroups, GiveAllCopiesAGroupWhereAnEntryHasThem) {
  const Comparison comparison = comparisonOf({false, true, true});
  const std::vector<ChartGroup> groups = chartGroupsOf(comparison);
  ASSERT_EQ(groups.size(), static_cast<std::size_t>(kFigureCount) + 1);
  const ChartGroup& copies = groups.back();
  EXPECT_EQ(copies.heading, "All copies at once: Whole run");
  ASSERT_EQ(copies.bars.size(), 3u);
  EXPECT_FALSE(copies.bars[0]);
  ASSERT_TRUE(copies.bars[1]);
  EXPECT_EQ(copies.bars[1]->verdict, BarVerdict::Baseline);
  ASSERT_TRUE(copies.bars[2]);
  EXPECT_EQ(copies.bars[2]->verdict, BarVerdict::Slower);
  EXPECT_DOUBLE_EQ(copies.bars[2]->ratio, 0.5);
  // The bars drawn: five a row, and one more for each entry with copies.
  EXPECT_EQ(chartBarsOf(groups), 17u);
}

TEST(ChartGroups, AreNoneWithoutEntries) {
  const std::vector<ChartGroup> groups = chartGroupsOf(Comparison{});
  EXPECT_TRUE(groups.empty());
  EXPECT_EQ(chartBarsOf(groups), 0u);
}

}  // namespace
}  // namespace nopeustesti::testing
