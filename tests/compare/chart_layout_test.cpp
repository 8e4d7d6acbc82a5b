// Where the chart puts things, without cairo: its one scale and its rows and groups.
#include "compare/chart_layout.h"

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace nopeustesti::testing {
namespace {

// A comparison whose baseline has ratio 1 and whose one other entry has the given bar in every
// figure, with a whisker reaching to `whisker` where given.
Comparison withBar(double bar, std::optional<double> whisker) {
  Comparison comparison;
  ComparisonEntry baseline;
  baseline.baseline = true;
  ComparisonEntry other;
  for (FigureComparison& figure : other.figures) {
    figure.speed_ratio = bar;
    if (whisker) {
      figure.speed_ratio_low = bar * 0.9;
      figure.speed_ratio_high = *whisker;
    }
  }
  comparison.entries = {baseline, other};
  return comparison;
}

struct ScaleCase {
  const char* what;
  double bar;
  std::optional<double> whisker;
  double step;
  double end;
};

class ChartScale : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(ChartScale, HoldsTheBarsInTwoToFiveRoundSteps) {
  const ScaleCase& c = GetParam();
  const ChartAxis axis = chartAxisFor(chartGroupsOf(withBar(c.bar, c.whisker)));
  EXPECT_DOUBLE_EQ(axis.step, c.step);
  EXPECT_DOUBLE_EQ(axis.end, c.end);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChartScale,
    ::testing::Values(
        // The baseline's 1 sets the least scale, so slower machines share it.
        ScaleCase{"slowerThanTheBaseline", 0.5, 0.6, 0.25, 1.25},
        ScaleCase{"aLittleFaster", 1.3, 1.5, 0.5, 2.0},
        ScaleCase{"withoutWhiskers", 1.3, std::nullopt, 0.5, 1.5},
        // A whisker past twice the longest bar would squeeze every bar: it runs off the axis.
        ScaleCase{"farWhiskerIgnored", 3, 100, 2, 8},
        // Ratios of made-up times, past a double's range, keep a finite scale.
        ScaleCase{"pastADouble", std::numeric_limits<double>::max(),
                  std::numeric_limits<double>::infinity(), 2e8, 1e9}),
    [](const auto& info) { return std::string(info.param.what); });

// The copies' group's bars are on the one scale too: a copies' bar of 3 beside figures of 1.3.
TEST(ChartScale, HoldsTheCopiesBars) {
  Comparison comparison = withBar(1.3, std::nullopt);
  comparison.entries[1].copies.emplace();
  comparison.entries[1].copies->figures[kPhaseCount].speed_ratio = 3;
  const ChartAxis axis = chartAxisFor(chartGroupsOf(comparison));
  EXPECT_DOUBLE_EQ(axis.step, 1);
  EXPECT_DOUBLE_EQ(axis.end, 4);
}

TEST(ChartLayout, ItsPartsAddUpToTheChartsSize) {
  for (const bool copies : {false, true}) {
    for (const std::size_t entries : {1u, 10u, 26u, 400u}) {
      Comparison comparison = withBar(1.3, 1.5);
      comparison.entries.resize(entries);
      if (copies) comparison.entries.back().copies.emplace();
      const std::vector<ChartGroup> groups = chartGroupsOf(comparison);
      const ChartLayout layout = chartLayoutFor(entries, groups);
      ASSERT_EQ(layout.groups, copies ? 6 : 5);
      EXPECT_EQ(layout.rows, entries);
      EXPECT_DOUBLE_EQ(layout.rowsBottom() + kBelowRowsPx, chartHeightPx(entries)) << entries;
      // The groups fill the width right of the labels, margin to margin.
      EXPECT_DOUBLE_EQ(layout.groupLeft(layout.groups), kChartWidthPx - kMarginPx) << entries;
      EXPECT_DOUBLE_EQ(layout.lengthOf(layout.axis.end), layout.axis_length);
      // A bar stays within its row, and each group's axis leaves room for the figures.
      EXPECT_LE(layout.bar_height, layout.pitch);
      EXPECT_LE(layout.zeroOf(0) + layout.axis_length + kValueRoomPx, layout.groupLeft(1));
    }
  }
}

}  // namespace
}  // namespace nopeustesti::testing
