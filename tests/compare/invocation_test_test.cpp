// Welch's t-test of the invocations' medians and what it could have found, against mpmath at
// 30 digits (logarithms, the floored variances, Welch-Satterthwaite, betainc and findroot for
// the t distribution) and against the t-test's power as R's power.t.test gives it.
#include "compare/invocation_test.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "compare/t_distribution.h"

namespace nopeustesti::testing {
namespace {

// One reference case: the times of two sides and what the t-test must give for them. The cases
// below fill it by position, and the five expected doubles have one type, so a swap of low and
// high or of p and df would compile and show only as a failing test.
struct WelchCase {
  const char* name;
  // The entry comes first and the baseline second, and the ratio is baseline over entry, above 1
  // when the entry is faster. For 100, 103, 101 against 110, 108, 113 the geometric means are
  // about 101.33 and 110.31, so the ratio is 1.0887.
  std::vector<double> entry_ms, baseline_ms;
  // Welch's degrees of freedom are seldom whole. They lie between the smaller side's count less
  // one and both counts less two: 3.47 for three against three, between 2 and 4.
  double ratio, low, high, p, df;
  double alpha = 0.05;  // the interval's level is 1 - alpha
};

// Has no state or set-up; it only ties WelchCase to the TEST_P below, which runs once for each
// value of the instantiation.
class WelchOnLogs : public ::testing::TestWithParam<WelchCase> {};

TEST_P(WelchOnLogs, GivesTheRatioItsIntervalAndP) {
  const WelchCase& c = GetParam();
  // The test works on logarithms, so both sides go through logLevelsOf first; raw milliseconds
  // would give a difference of times where a ratio is expected.
  const InvocationTest test =
      welchOnLogs(logLevelsOf(c.entry_ms), logLevelsOf(c.baseline_ms), c.alpha);
  // The ratio needs only logarithms, means and an exponential, so it is held to 1e-12. The values
  // below also rest on the t distribution or on variances and get 1e-9.
  EXPECT_NEAR(test.speed_ratio, c.ratio, 1e-12);
  // A missing bound reads as 0, far from the expected bounds near 1, so it fails the check instead
  // of throwing or being read unset.
  EXPECT_NEAR(test.speed_ratio_low.value_or(0), c.low, 1e-9);
  EXPECT_NEAR(test.speed_ratio_high.value_or(0), c.high, 1e-9);
  // Missing reads as -1 here, which no probability can be, so an absent p is not taken for a very
  // small one.
  EXPECT_NEAR(test.p_value.value_or(-1), c.p, 1e-9);
  EXPECT_NEAR(test.degrees_of_freedom.value_or(0), c.df, 1e-9);
}

// The last argument names each case after its name field. GoogleTest wants these names unique and
// made of letters, digits and underscores, hence no spaces or per cent signs. In bothFloored the
// two variances are equal and cancel out of the degrees of freedom: with 2 and 3 values, (1/2 +
// 1/3)^2 / ((1/2)^2 / 1 + (1/3)^2 / 2) = 2.2727.
INSTANTIATE_TEST_SUITE_P(Mpmath, WelchOnLogs,
                         ::testing::Values(WelchCase{"threeAndThreeApart",
                                                     {100, 103, 101},
                                                     {110, 108, 113},
                                                     1.08870970720275481590746544976569,
                                                     1.03922391264690644625919219107408,
                                                     1.14055191776580072917340671485078,
                                                     0.00850567387179418151401070850669188,
                                                     3.46672244454519425032502169231581},
                                           // The same at alpha 0.10 and at a phase's 0.0125: the
                                           // interval narrows and widens with the level.
                                           WelchCase{"threeAndThreeAtTenPerCent",
                                                     {100, 103, 101},
                                                     {110, 108, 113},
                                                     1.08870970720275481590746544977,
                                                     1.05113701890999856874330340691,
                                                     1.1276254239305751475538241183,
                                                     0.00850567387179418151401070850669,
                                                     3.46672244454519425032502169232,
                                                     0.10},
                                           WelchCase{"threeAndThreeAtAPhasesLevel",
                                                     {100, 103, 101},
                                                     {110, 108, 113},
                                                     1.08870970720275481590746544977,
                                                     1.00989185585991002459092452125,
                                                     1.17367896342549452008299742024,
                                                     0.00850567387179418151401070850669,
                                                     3.46672244454519425032502169232,
                                                     0.0125},
                                           // Both sides agree within less than 1 %: each variance
                                           // is floored at 0.01^2.
                                           WelchCase{"bothFloored",
                                                     {100, 100.2},
                                                     {101, 101.1, 100.9},
                                                     1.00899118277583853791228588149,
                                                     0.974200301052281906795869736052,
                                                     1.04502452505888697790695607505,
                                                     0.419397422286020119879068750878,
                                                     2.27272727272727272727272727273},
                                           WelchCase{"fiveAndThreeAlike",
                                                     {100, 104, 98, 101, 103},
                                                     {102, 99, 105},
                                                     1.00783929168336974867710566369463,
                                                     0.950845542766959390067648212452098,
                                                     1.06824924993078702817856806011539,
                                                     0.718395112825790983609461236945901,
                                                     3.580011462678343422506457685017}),
                         [](const auto& info) { return std::string(info.param.name); });

// A reference case for the paired test. Both lists must be of one length, as element i of one is
// set against element i of the other. There is no field for the degrees of freedom, since they
// follow from the number of pairs.
struct PairedCase {
  const char* name;
  std::vector<double> entry_ms, baseline_ms;  // pair by pair
  double alpha;
  double ratio, low, high, p;
};

class PairedOnLogs : public ::testing::TestWithParam<PairedCase> {};

// The two fourPairs cases take the last check through both its outcomes. Their p is 0.01425: below
// 0.05, where the interval starts at 1.0140 and leaves 1 out, but not below 0.0125, where it
// starts at 0.9982 and holds 1.
TEST_P(PairedOnLogs, GivesTheRatioItsIntervalAndP) {
  const PairedCase& c = GetParam();
  std::vector<double> differences;
  for (std::size_t i = 0; i < c.entry_ms.size(); ++i) {
    // Baseline less entry, so that a faster entry gives a positive difference and the exponential
    // of the mean is the speed ratio. For fourPairs the differences are about 0.0392, 0.0474,
    // 0.0388 and 0.0200, their mean 0.0364 and the ratio 1.0370.
    differences.push_back(std::log(c.baseline_ms[i]) - std::log(c.entry_ms[i]));
  }
  const InvocationTest test = pairedOnLogs(differences, c.alpha);
  EXPECT_NEAR(test.speed_ratio, c.ratio, 1e-12);
  EXPECT_NEAR(test.speed_ratio_low.value_or(0), c.low, 1e-9);
  EXPECT_NEAR(test.speed_ratio_high.value_or(0), c.high, 1e-9);
  EXPECT_NEAR(test.p_value.value_or(-1), c.p, 1e-9);
  // One less than the number of pairs, so 3 for four pairs; the 1.0 makes the subtraction one of
  // doubles rather than of unsigned sizes.
  EXPECT_NEAR(test.degrees_of_freedom.value_or(0), differences.size() - 1.0, 1e-12);
  // The verdict and the interval agree: the interval holds 1 exactly when p is not below alpha.
  EXPECT_EQ(*test.speed_ratio_low <= 1 && 1 <= *test.speed_ratio_high, *test.p_value >= c.alpha);
}

// In the floored case the standard error is sqrt(0.0002 / 3) = 0.00816 and the mean difference
// 0.00985, so t is 1.206 at 2 degrees of freedom and p 0.351. Unfloored, differences this alike
// would give a far smaller p.
INSTANTIATE_TEST_SUITE_P(Mpmath, PairedOnLogs,
                         ::testing::Values(PairedCase{"fourPairs",
                                                      {100, 103, 101, 99},
                                                      {104, 108, 105, 101},
                                                      0.05,
                                                      1.03703518991687073751008579307,
                                                      1.01395910034032182352043264341,
                                                      1.06063645443387452876565920922,
                                                      0.014245551909755546381619569876},
                                           PairedCase{"fourPairsAtAPhasesLevel",
                                                      {100, 103, 101, 99},
                                                      {104, 108, 105, 101},
                                                      0.0125,
                                                      1.03703518991687073751008579307,
                                                      0.998240575097798963615378697684,
                                                      1.07733747951545414791892092314,
                                                      0.014245551909755546381619569876},
                                           // Pairs that differ alike within 1 %: the differences'
                                           // variance floored at 2 (0.01^2).
                                           PairedCase{"floored",
                                                      {100, 100.1, 100.05},
                                                      {101, 101.1, 101.02},
                                                      0.05,
                                                      1.00989504423675722765406101346,
                                                      0.975032374840055010160475751007,
                                                      1.04600424220915226084295717126,
                                                      0.351149049687598809896088771338}),
                         [](const auto& info) { return std::string(info.param.name); });

// One pair has no spread to estimate and no degrees of freedom left, so the ratio is all that can
// be given. This plain TEST can share the fixture's name because the parameterised suite is
// registered with the prefix Mpmath/.
TEST(PairedOnLogs, GivesOnlyTheRatioWithASinglePair) {
  const std::vector<double> one{std::log(1.1)};
  const InvocationTest test = pairedOnLogs(one, 0.05);
  EXPECT_NEAR(test.speed_ratio, 1.1, 1e-12);
  // The optionals are asked whether they hold a value, not what it is: a p of 0 would count as
  // given and fail here.
  EXPECT_FALSE(test.p_value || test.speed_ratio_low || test.speed_ratio_high);
}

TEST(WelchOnLogs, GivesOnlyTheRatioWithASingleInvocationOnEitherSide) {
  const std::vector<double> one{95};
  const std::vector<double> three{100, 102, 98};
  // The single invocation is tried as the entry, as the baseline and as both, since either side
  // without a variance must be enough to withhold the test.
  for (const auto& [entry, baseline] :
       {std::pair{one, three}, std::pair{three, one}, std::pair{one, one}}) {
    const InvocationTest test = welchOnLogs(logLevelsOf(entry), logLevelsOf(baseline));
    double log_mean_entry = 0;
    // The expected ratio is worked out apart from the code under test, as a ratio of geometric
    // means: the logarithms are averaged, not the times. For 95 against 100, 102, 98 that is
    // 99.987 / 95, about 1.0525.
    for (const double x : entry) log_mean_entry += std::log(x) / entry.size();
    double log_mean_baseline = 0;
    for (const double x : baseline) log_mean_baseline += std::log(x) / baseline.size();
    EXPECT_NEAR(test.speed_ratio, std::exp(log_mean_baseline - log_mean_entry), 1e-12);
    EXPECT_FALSE(test.p_value || test.speed_ratio_low || test.speed_ratio_high ||
                 test.degrees_of_freedom);
  }
}

// The arguments are a variance and a count for each side. The first case gives about 27.98, just
// under the 28 that a pooled t-test of 10 and 20 values would have.
TEST(WelchDegreesOfFreedom, FollowsWelchSatterthwaite) {
  // (1/10 + 4/20)^2 / ((1/10)^2 / 9 + (4/20)^2 / 19), by hand.
  EXPECT_NEAR(welchDegreesOfFreedom(1, 10, 4, 20), 0.09 / (0.01 / 9 + 0.04 / 19), 1e-12);
  // Alike sides of n each: 2 (n - 1).
  for (const std::size_t n : {2u, 3u, 5u, 40u}) {
    // The common variance cancels out, so 0.3 could be any positive number. The counts start at 2
    // because a side of one has no degrees of freedom and would divide by zero.
    EXPECT_NEAR(welchDegreesOfFreedom(0.3, n, 0.3, n), 2.0 * (n - 1), 1e-12) << n;
  }
}

// detectablePct takes the spread on the log scale and the two counts, and gives a difference in
// per cent. Most checks turn that per cent back into the power it should have, so they do not
// depend on how it was found.
TEST(DetectableDifferences, FindsWithEightyPerCentPower) {
  DetectableDifferences detectable(0.05);
  // Welch's own power at 3 and 3: more than Student's t at 4 degrees of freedom would need
  // (mpmath: a noncentrality of 3.76106, 16.6 % at a spread of 5 %), as its degrees of freedom
  // fall short of 4.
  const double pct = detectable.detectablePct(0.05, 3, 3);
  EXPECT_GT(pct, 16.5959803297491263959313448467);
  // The way back: log1p turns the per cent into a log difference, and dividing by its standard
  // error gives the noncentrality. A difference of 16.6 % is 0.1535 on the log scale, over 0.05
  // sqrt(2/3) = 0.0408 about 3.76.
  EXPECT_NEAR(welchTPower(std::log1p(pct / 100) / (0.05 * std::sqrt(2 / 3.0)), 3, 3, 0.05), 0.8,
              1e-5);
  // Many invocations: the large-sample limit (1.959964 + 0.841621) sigma sqrt(2 / n).
  EXPECT_NEAR(detectable.detectablePct(0.01, 5000, 5000),
              std::expm1(2.801585 * 0.01 * std::sqrt(2 / 5000.0)) * 100, 1e-4);
  // The spread is floored as the test floors it.
  EXPECT_DOUBLE_EQ(detectable.detectablePct(kLeastLogSpread / 5, 4, 6),
                   detectable.detectablePct(kLeastLogSpread, 4, 6));
  // Unequal sides: the error of both.
  const double unequal = detectable.detectablePct(0.04, 3, 7);
  EXPECT_NEAR(
      welchTPower(std::log1p(unequal / 100) / (0.04 * std::sqrt(1 / 3.0 + 1 / 7.0)), 3, 7, 0.05),
      0.8, 1e-5);
}

TEST(DetectableDifferences, PromisesWithTheUpperBoundOfTheSpread) {
  // A plan made with the estimated spread itself would promise too much whenever the estimate came
  // out low, the more so from few values. At 2 degrees of freedom 0.03 becomes about 0.0635, at 30
  // only about 0.0340.
  DetectableDifferences detectable(0.05);
  // With df degrees of freedom the spread's upper 80 % bound is s sqrt(df / chi2(0.2, df))
  // (mpmath's quantiles): over twice the estimate from two sittings a side, near it from many.
  EXPECT_NEAR(detectable.promisedSpread(0.03, 2), 0.03 * std::sqrt(2 / 0.44628710262841951153),
              1e-12);
  EXPECT_NEAR(detectable.promisedSpread(0.03, 30), 0.03 * std::sqrt(30 / 23.36411457379007219291),
              1e-12);
  // The extreme case, one degree of freedom: the bound is nearly four times the estimate, so a
  // limit of three times leaves room without another quantile.
  EXPECT_GT(detectable.promisedSpread(0.03, 1), 3 * 0.03);
  // Never below what a measurement resolves.
  EXPECT_EQ(detectable.promisedSpread(0.001, 100), kLeastLogSpread);
}

// The count is checked as a minimum from both sides: n must reach a power of 0.8 and n - 1 must
// fall short of it. The first check alone would pass for any count that is too large.
TEST(DetectableDifferences, GivesTheLeastInvocationsThatFindADifference) {
  // Its alpha must be the one given to the power functions below, or the counts and the powers
  // would belong to different tests.
  DetectableDifferences detectable(0.05);
  for (const double spread : {kLeastLogSpread, 0.013, 0.02, 0.037, 0.058, 0.09, 0.2}) {
    for (const double pct : {1.0, 5.0, 10.0, 20.0}) {
      const std::optional<std::size_t> n = detectable.invocationsFor(pct, spread);
      // An assertion that ends the test, since the lines below read the optional's value.
      ASSERT_TRUE(n) << spread << ", " << pct;
      const auto power = [&](std::size_t k) {
        // The noncentrality with k invocations on each side. For 10 % at a spread of 0.058 it is
        // 0.0953 / (0.058 sqrt(2/8)) = 3.29 with 8 and 3.07 with 7.
        const double lambda = std::log1p(pct / 100) / (spread * std::sqrt(2.0 / k));
        return welchTPower(lambda, k, k, 0.05);
      };
      EXPECT_GE(power(*n), 0.8 - 1e-4) << spread << ", " << pct;
      // Two a side is the least that gives a variance, so at n = 2 there is no smaller count to
      // try.
      if (*n > 2) {
        EXPECT_LT(power(*n - 1), 0.8) << spread << ", " << pct;
      }
    }
  }
  // Paired, Student's t of the pairs' differences at n - 1 degrees of freedom.
  for (const double spread : {0.02, 0.041, 0.07}) {
    for (const double pct : {5.0, 10.0}) {
      const std::optional<std::size_t> n = detectable.pairsFor(pct, spread);
      ASSERT_TRUE(n) << spread << ", " << pct;
      const auto power = [&](std::size_t k) {
        // Here the spread is that of the differences themselves, so the standard error is spread /
        // sqrt(k), without the factor 2 of two separate sides, and k pairs leave k - 1 degrees of
        // freedom.
        return twoSidedTPower(std::log1p(pct / 100) / (spread / std::sqrt(k)), k - 1.0, 0.05);
      };
      EXPECT_GE(power(*n), 0.8 - 1e-9) << spread << ", " << pct;
      if (*n > 2) {
        EXPECT_LT(power(*n - 1), 0.8) << spread << ", " << pct;
      }
    }
  }
  // A spread of 5.8 % between invocations, as measured here: 10 % needs 8 each (Student's
  // t-test would claim 7).
  EXPECT_EQ(detectable.invocationsFor(10, 0.058), 8u);
  // Beyond any count the search reaches.
  EXPECT_EQ(detectable.invocationsFor(0.001, 0.5), std::nullopt);
}

}  // namespace
}  // namespace nopeustesti::testing
