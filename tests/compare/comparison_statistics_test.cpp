// The comparison's statistics against values worked out by hand or computed apart from this
// code: the exact p-values by listing every arrangement of the two samples (or, for 50 and 50,
// from the Gaussian binomial coefficients in exact integers), the normal approximation by the
// textbook formula, in Python's fractions and math.erfc.
#include "compare/comparison_statistics.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace nopeustesti::testing {
namespace {

std::vector<double> evenlyFrom(double first, double step, int count) {
  std::vector<double> values;
  for (int k = 0; k < count; ++k) values.push_back(first + step * k);
  return values;
}

struct UCase {
  const char* name;
  std::vector<double> first;
  std::vector<double> second;
  double u;  // of the first against the second
  UTestMethod method;
  double p_value;
};

void PrintTo(const UCase& c, std::ostream* os) {
  *os << c.name;
}

class MannWhitneyUTest : public ::testing::TestWithParam<UCase> {};

TEST_P(MannWhitneyUTest, GivesTheTwoSidedPValue) {
  const UCase& c = GetParam();
  const UTestResult result = mannWhitneyU(c.first, c.second);
  EXPECT_DOUBLE_EQ(result.u, c.u);
  EXPECT_EQ(result.method, c.method);
  EXPECT_NEAR(result.p_value, c.p_value, c.p_value * 1e-9);
  // Two-sided: the samples in the other order give the same p and the other U.
  const UTestResult swapped = mannWhitneyU(c.second, c.first);
  EXPECT_DOUBLE_EQ(swapped.u, static_cast<double>(c.first.size() * c.second.size()) - c.u);
  EXPECT_NEAR(swapped.p_value, c.p_value, c.p_value * 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Exact, MannWhitneyUTest,
    ::testing::Values(
        // No value of the first reaches the second: U = 0, which one arrangement of
        // C(20, 10) = 184756 gives, and as many give U = 100 on the other side.
        UCase{"fullySeparatedTenAndTen", evenlyFrom(1, 1, 10), evenlyFrom(11, 1, 10), 0,
              UTestMethod::Exact, 2.0 / 184756},
        // Of the C(4, 2) = 6 arrangements, U = 0 and U = 1 are one each: P(U <= 1) = 2 / 6.
        UCase{"interleavedTwoAndTwo", {1, 3}, {2, 4}, 1, UTestMethod::Exact, 2.0 / 3},
        // U = 1 of 9; [6 choose 3] counts 1, 1, 2, 3, 3, 3, 3, 2, 1, 1 for U = 0 to 9, so
        // P(U <= 1) = 2 / 20.
        UCase{"threeAndThree", {1, 2, 4}, {3, 5, 6}, 1, UTestMethod::Exact, 0.2},
        // U = 2, the middle of 0 to 4: each tail holds 4 of 6, and 2 * 4 / 6 is cut to 1.
        UCase{"noDifferenceIsOne", {1, 4}, {2, 3}, 2, UTestMethod::Exact, 1},
        // U = 2 + 5 + 5 = 12 of 15; P(U >= 12) = P(U <= 3): the partitions of 0 to 3 into at
        // most 3 parts of at most 5 are 1, 1, 2 and 3 of C(8, 3) = 56, so p = 2 * 7 / 56.
        UCase{"unequalSizes", {2.5, 6.5, 8}, {1, 2, 3, 4, 5}, 12, UTestMethod::Exact, 0.25},
        // Unsorted, 12 and 9: every one of the C(21, 9) arrangements listed gives p = 479 / 146965.
        UCase{"unsortedTwelveAndNine",
              {10.4, 12.9, 9.1, 11.8, 13.3, 10.9, 12.2, 9.7, 11.1, 14.0, 12.6, 10.1},
              {9.3, 8.2, 10.6, 8.8, 9.9, 7.9, 11.4, 8.5, 9.5},
              94,
              UTestMethod::Exact,
              479.0 / 146965},
        // The largest exact case, 50 and 50 (C(100, 50) is about 10^29): a shift of 7.5 in
        // steps of 1 leaves U = 903 of 2500.
        UCase{"fiftyAndFiftyShifted", evenlyFrom(100, 1, 50), evenlyFrom(107.5, 1, 50), 903,
              UTestMethod::Exact, 0.016450137297190092},
        // Near the middle, 1225 of 2500: the counts of the bulk of the distribution.
        UCase{"fiftyAndFiftyInterleaved", evenlyFrom(100, 2, 50), evenlyFrom(101.25, 2, 50), 1225,
              UTestMethod::Exact, 0.8664717523984099}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Normal, MannWhitneyUTest,
    ::testing::Values(
        // By hand: sorted 1a 2a 2a 2b 3a 3b 4b 4b, mean ranks 1, 3, 3, 3, 5.5, 5.5, 7.5, 7.5;
        // the first's ranks add up to 12.5, so U = 12.5 - 4 * 5 / 2 = 2.5. The groups of 3, 2
        // and 2 equal values give a tie term of 24 + 6 + 6 = 36, so the variance is
        // 16 / 12 * (9 - 36 / 56) = 11.142857; z = (|2.5 - 8| - 0.5) / 3.338092 = 1.497862,
        // and p = erfc(z / sqrt 2).
        UCase{"smallWithTies",
              {1, 2, 2, 3},
              {2, 3, 4, 4},
              2.5,
              UTestMethod::Normal,
              0.13416918012812581},
        // Ten and ten with ties: U = 13, variance 171.710526 after the tie correction.
        UCase{"tenAndTenWithTies",
              {5, 5, 6, 6, 6, 7, 8, 8, 9, 10},
              {7, 8, 8, 9, 10, 10, 11, 12, 12, 12},
              13,
              UTestMethod::Normal,
              0.0053454500769493304},
        // No ties, but 51 values are past the exact test: variance 51 * 50 * 102 / 12 = 21675,
        // U = 946, z = (1275 - 946 - 0.5) / sqrt(21675) = 2.231289.
        UCase{"fiftyOneAndFifty", evenlyFrom(100, 1, 51), evenlyFrom(107.5, 1, 50), 946,
              UTestMethod::Normal, 0.025661993069178095}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MannWhitneyU, EqualSamplesHaveNothingToTellThemApart) {
  // Every value the same: U is in the middle and the variance is 0 after the tie correction.
  const UTestResult result = mannWhitneyU(std::vector<double>(6, 4.0), std::vector<double>(5, 4.0));
  EXPECT_DOUBLE_EQ(result.u, 15);
  EXPECT_EQ(result.p_value, 1);
}

TEST(MannWhitneyU, TheContinuityCorrectionTakesAHalfOffTheDistance) {
  // Two ties send it to the normal approximation: U = 0.5 + 1 + 0.5 + 3 = 5 lies 1/2 above the
  // middle, 4.5, so z = 0 and p = 1 (without the correction p would be below 1).
  const UTestResult result =
      mannWhitneyU(std::vector<double>{2, 3, 5}, std::vector<double>{2, 3, 4});
  EXPECT_EQ(result.method, UTestMethod::Normal);
  EXPECT_DOUBLE_EQ(result.u, 5);
  EXPECT_EQ(result.p_value, 1);
}

// 2 / C(n1 + n2, n1): C(10, 5) = 252, C(8, 4) = 70, C(7, 3) = 35, C(6, 3) = 20, C(4, 2) = 6,
// C(2, 1) = 2 gives 1, which is also the bound for one sample each.
// The distributions kept per pair of sizes give what the test works out afresh, in both tails
// and the middle, for either order of the samples and for sizes met again.
TEST(UNullDistributions, GiveTheExactTestsPValues) {
  UNullDistributions known;
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto& [n1, n2] : {std::pair{3, 3}, std::pair{7, 4}, std::pair{4, 7},
                                 std::pair{50, 50}, std::pair{50, 49}, std::pair{1, 12}}) {
      for (const double shift : {-40.5, -3.25, -0.5, 0.25, 2.5, 60.5}) {
        const std::vector<double> first = evenlyFrom(shift + 1e-4, 1, n1);  // no ties
        const std::vector<double> second = evenlyFrom(0, 1.0625, n2);
        const UTestResult fresh = mannWhitneyU(first, second);
        const UTestResult kept = mannWhitneyU(first, second, known);
        ASSERT_EQ(fresh.method, UTestMethod::Exact);
        EXPECT_EQ(kept.u, fresh.u);
        EXPECT_NEAR(kept.p_value, fresh.p_value, fresh.p_value * 1e-12)
            << n1 << " and " << n2 << " shifted " << shift;
      }
    }
  }
  // P(U <= u) over its whole range for 4 and 3 by hand: counts 1 1 2 3 4 4 5 4 4 3 2 1 1 of 35.
  const int counts[] = {1, 1, 2, 3, 4, 4, 5, 4, 4, 3, 2, 1, 1};
  int below = 0;
  for (int u = 0; u <= 12; ++u) {
    below += counts[u];
    EXPECT_NEAR(known.lowerTail(4, 3, u), below / 35.0, 1e-15) << u;
    EXPECT_NEAR(known.lowerTail(3, 4, u), below / 35.0, 1e-15) << u;
  }
}

TEST(SmallestExactPValue, IsTwoOverTheArrangements) {
  const struct {
    int n1, n2;
    double p;
  } cases[] = {
      {10, 10, 2.0 / 184756}, {5, 5, 2.0 / 252}, {4, 4, 2.0 / 70}, {3, 4, 2.0 / 35}, {3, 3, 0.1},
      {2, 2, 1.0 / 3},        {1, 1, 1}};
  for (const auto& c : cases) {
    EXPECT_NEAR(smallestExactPValue(c.n1, c.n2), c.p, c.p * 1e-12) << c.n1 << " and " << c.n2;
    EXPECT_NEAR(smallestExactPValue(c.n2, c.n1), c.p, c.p * 1e-12) << c.n2 << " and " << c.n1;
  }
}

TEST(SmallestExactPValue, IsWhatTheExactTestGivesForFullySeparatedSamples) {
  // Four and three, all of the first below the second: the one most extreme arrangement.
  EXPECT_NEAR(mannWhitneyU(std::vector<double>{1, 2, 3, 4}, std::vector<double>{5, 6, 7}).p_value,
              smallestExactPValue(4, 3), 1e-15);
}

TEST(GeometricMean, IsTheRootOfTheProduct) {
  const struct {
    std::vector<double> values;
    double mean;
  } cases[] = {
      {{3}, 3},
      {{2, 8}, 4},                   // sqrt(16)
      {{0.5, 2, 1, 1}, 1},           // a halving and a doubling cancel out
      {{1, 2, 4, 8}, std::sqrt(8)},  // 64^(1/4)
      {{1.84, 1.84, 1.84, 1.84}, 1.84},
      {{1e200, 1e200, 1e-200, 1e200}, 1e100},  // a product that would overflow
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(geometricMean(c.values), c.mean, c.mean * 1e-12) << c.values.size() << " values";
  }
}

}  // namespace
}  // namespace nopeustesti::testing
