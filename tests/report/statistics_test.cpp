#include "report/statistics.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <utility>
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

// The figures worked out by hand for each case.
struct ExpectedSummary {
  double median;
  double minimum;
  double maximum;
  double spread_percent;
};

struct SummaryCase {
  const char* name;
  std::vector<double> samples;
  ExpectedSummary expected;
};

class StatisticsSummary : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(StatisticsSummary, GivesTheMedianTheExtremesAndTheSpread) {
  const Summary summary = summarise(GetParam().samples);
  const ExpectedSummary& expected = GetParam().expected;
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

// The ranks of the interval of the median, each worked out from the binomial sums of n trials of
// one half: for n = 6, 2 P(B <= 0) = 2 / 64 = 0.031 fits and 2 P(B <= 1) = 14 / 64 does not;
// for n = 10, 2 P(B <= 1) = 22 / 1024 = 0.021 fits and 2 P(B <= 2) = 112 / 1024 does not; for
// n = 20, 2 P(B <= 5) = 43400 / 2^20 = 0.041 fits and 2 P(B <= 6) = 0.115 does not; for n = 100,
// 2 P(B <= 39) = 0.035 fits and 2 P(B <= 40) = 0.057 does not. For n = 5, 2 / 32 = 0.0625
// is already too much.
TEST(MedianInterval, RanksFollowTheBinomialRule) {
  const std::pair<int, std::optional<int>> cases[] = {
      {1, std::nullopt}, {5, std::nullopt}, {6, 1}, {10, 2}, {20, 6}, {100, 40}};
  for (const auto& [n, rank] : cases) {
    EXPECT_EQ(medianIntervalRank(n), rank) << "n = " << n;
  }
}

TEST(MedianInterval, IsTakenFromTheSortedSamples) {
  // Ten samples given out of order: the interval is [x(2), x(9)] of them sorted, 2 and 9.
  const Summary ten = summarise({10, 3, 7, 1, 9, 2, 8, 5, 6, 4});
  ASSERT_TRUE(ten.ci_low && ten.ci_high);
  EXPECT_DOUBLE_EQ(*ten.ci_low, 2);
  EXPECT_DOUBLE_EQ(*ten.ci_high, 9);
  // Five samples have none.
  const Summary five = summarise({1, 2, 3, 4, 5});
  EXPECT_FALSE(five.ci_low || five.ci_high);
}

// Mean 5; the squared deviations 9 1 1 1 0 0 4 16 add up to 32, over n - 1 = 7.
TEST(StatisticsSummary, GivesTheMeanAndTheSampleStandardDeviation) {
  const Summary summary = summarise({2, 4, 4, 4, 5, 5, 7, 9});
  EXPECT_DOUBLE_EQ(summary.mean, 5);
  EXPECT_DOUBLE_EQ(summary.stddev, std::sqrt(32.0 / 7));
  EXPECT_DOUBLE_EQ(summarise({3}).stddev, 0);
}

// The comparison's summaries hold the median and its interval alone: the same as a whole
// summary's, and the values at the interval's ranks of the samples sorted, for any count.
TEST(MedianSummary, IsTheSummarysMedianAndIntervalAlone) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> time_ms(1, 100);
  for (const std::size_t n : {1u, 2u, 5u, 6u, 7u, 10u, 99u, 100u, 1000u}) {
    std::vector<double> samples(n);
    for (double& sample : samples) sample = time_ms(random);
    const Summary whole = summarise(samples);
    const Summary alone = medianSummary(samples);
    EXPECT_EQ(alone.median, whole.median) << n;
    EXPECT_EQ(alone.ci_low, whole.ci_low) << n;
    EXPECT_EQ(alone.ci_high, whole.ci_high) << n;
    EXPECT_EQ(alone.spread_percent, 0) << n;
    std::sort(samples.begin(), samples.end());
    if (const std::optional<int> rank = medianIntervalRank(static_cast<int>(n))) {
      ASSERT_TRUE(alone.ci_low && alone.ci_high) << n;
      EXPECT_EQ(*alone.ci_low, samples[static_cast<std::size_t>(*rank - 1)]) << n;
      EXPECT_EQ(*alone.ci_high, samples[n - static_cast<std::size_t>(*rank)]) << n;
    } else {
      EXPECT_FALSE(alone.ci_low || alone.ci_high) << n;
    }
  }
}

}  // namespace
}  // namespace nopeustesti::testing
