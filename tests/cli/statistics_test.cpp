#include "cli/statistics.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace nopeustesti::testing {
namespace {

struct MedianCase {
  const char* name;
  std::vector<double> values;
  double median;
};

class StatisticsMedian : public ::testing::TestWithParam<MedianCase> {};

TEST_P(StatisticsMedian, IsTheMiddleOfTheSortedValues) {
  EXPECT_DOUBLE_EQ(median(GetParam().values), GetParam().median);
}

INSTANTIATE_TEST_SUITE_P(
    Values, StatisticsMedian,
    ::testing::Values(MedianCase{"oneValue", {7.25}, 7.25},
                      // Sorted 1 3 5 7 9; the value in the middle of the input is 1.
                      MedianCase{"oddCountUnsorted", {9, 5, 1, 7, 3}, 5},
                      // The middle two of 1 2 3 4 are 2 and 3: neither alone is the median.
                      MedianCase{"evenCountIsTheMeanOfTheMiddleTwo", {4, 1, 3, 2}, 2.5},
                      // Sorted 1 2 10 1000: the outlier does not move the median past (2 + 10) / 2.
                      MedianCase{"evenCountWithAnOutlier", {1000, 2, 10, 1}, 6},
                      MedianCase{"repeatedValues", {2, 9, 2, 2}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

struct SummaryCase {
  const char* name;
  std::vector<double> samples;
  Summary expected;
};

class StatisticsSummary : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(StatisticsSummary, GivesTheMedianTheExtremesAndTheSpread) {
  const Summary summary = summarise(GetParam().samples);
  const Summary& expected = GetParam().expected;
  EXPECT_DOUBLE_EQ(summary.median, expected.median);
  EXPECT_DOUBLE_EQ(summary.minimum, expected.minimum);
  EXPECT_DOUBLE_EQ(summary.maximum, expected.maximum);
  EXPECT_DOUBLE_EQ(summary.spread_percent, expected.spread_percent);
}

INSTANTIATE_TEST_SUITE_P(
    Samples, StatisticsSummary,
    ::testing::Values(
        SummaryCase{"oneSample", {5}, {5, 5, 5, 0}},
        // Median 3; the deviations 2 1 0 1 97 sorted are 0 1 1 2 97, their median 1, which is
        // 100 / 3 % of 3. Their mean (20.2) would give a far larger spread.
        SummaryCase{"oddCount", {1, 2, 3, 4, 100}, {3, 1, 100, 100.0 / 3}},
        // Median (12 + 14) / 2 = 13; the deviations 7 3 1 1 sorted are 1 1 3 7, their median
        // (1 + 3) / 2 = 2, which is 200 / 13 % of 13. The extremes stand inside the input.
        SummaryCase{"evenCountUnsorted", {12, 20, 10, 14}, {13, 10, 20, 200.0 / 13}},
        // Median 0 and median deviation 0: the spread is 0, not 0 / 0.
        SummaryCase{"medianZero", {0, 4, 0}, {0, 0, 4, 0}},
        SummaryCase{"allEqual", {2.5, 2.5, 2.5, 2.5}, {2.5, 2.5, 2.5, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nopeustesti::testing
