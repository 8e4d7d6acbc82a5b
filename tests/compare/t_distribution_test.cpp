// Student's t distribution and the t-test's power against values found apart from this code:
// closed forms (one and two degrees of freedom), printed t tables, R's power.t.test, and
// mpmath at 30 digits (its betainc, findroot and quad) for fractional degrees of freedom.
#include "compare/t_distribution.h"
#include "compare/chi_square.h"

#include <cmath>

#include <gtest/gtest.h>

namespace nopeustesti::testing {
namespace {

TEST(StudentT, CdfFollowsTheClosedFormsOfOneAndTwoDegreesOfFreedom) {
  for (const double t : {-40.0, -3.0, -0.5, 0.0, 0.7, 2.0, 10.0}) {
    // One degree of freedom is Cauchy's distribution; two have a closed form too.
    EXPECT_NEAR(studentTCdf(t, 1), 0.5 + std::atan(t) / M_PI, 1e-13) << t;
    EXPECT_NEAR(studentTCdf(t, 2), 0.5 + t / (2 * std::sqrt(2 + t * t)), 1e-13) << t;
  }
}

TEST(StudentT, CdfOfFractionalDegreesOfFreedom) {
  EXPECT_NEAR(studentTCdf(1.7, 3.6), 0.913876739665598262769726414272, 1e-12);
  EXPECT_NEAR(studentTCdf(-0.3, 12.25), 0.384603534635772787036491141514, 1e-12);
  EXPECT_EQ(studentTCdf(INFINITY, 3), 1);
  EXPECT_EQ(studentTCdf(-INFINITY, 3), 0);
}

TEST(StudentT, QuantilesMatchTheTables) {
  const struct {
    double probability, df, t;
  } cases[] = {
      // Printed tables of the two-sided 95 % and 99 % points and the one-sided 80 % point.
      {0.975, 1, 12.7062047362},
      {0.975, 2, 4.30265272975},
      {0.975, 4, 2.77644510520},
      {0.975, 10, 2.22813885196},
      {0.975, 30, 2.04227245630},
      {0.995, 5, 4.03214298356},
      {0.8, 4, 0.940964577},
      {0.025, 4, -2.77644510520},
      {0.5, 7, 0},
      // mpmath, for fractions as Welch's test gives them.
      {0.975, 2.5, 3.57465484200368176067720149098},
      {0.9, 7.3, 1.40892231774804215630183184883},
      {0.999, 1.4, 67.0710531913888015126584751347},
  };
  for (const auto& c : cases) {
    const double t = studentTQuantile(c.probability, c.df);
    EXPECT_NEAR(t, c.t, 1e-8 * std::max(1.0, std::fabs(c.t))) << c.probability << ", " << c.df;
    EXPECT_NEAR(studentTCdf(t, c.df), c.probability, 1e-12) << c.probability << ", " << c.df;
  }
  // Nearly normal far out: the normal distribution's 97.5 % point.
  EXPECT_NEAR(studentTQuantile(0.975, 1e7), 1.959963985, 1e-6);
}

TEST(StudentT, IncompleteBetaMeetsItsSpecialCases) {
  for (const double x : {0.0, 0.01, 0.3, 0.5, 0.77, 0.999, 1.0}) {
    EXPECT_NEAR(regularizedIncompleteBeta(x, 2.5, 1), std::pow(x, 2.5), 1e-13) << x;
    EXPECT_NEAR(regularizedIncompleteBeta(x, 1, 3.5), 1 - std::pow(1 - x, 3.5), 1e-13) << x;
  }
  EXPECT_NEAR(regularizedIncompleteBeta(0.5, 7.25, 7.25), 0.5, 1e-13);
}

TEST(TTestPower, IsAlphaWithoutADifference) {
  for (const double df : {1.0, 2.3, 4.0, 18.0, 200.0}) {
    EXPECT_NEAR(twoSidedTPower(0, df, 0.05), 0.05, 1e-7) << df;
    EXPECT_NEAR(twoSidedTPower(0, df, 0.01), 0.01, 1e-7) << df;
  }
}

TEST(TTestPower, MatchesRAndMpmath) {
  // R: power.t.test(n = 20, delta = 1) gives 0.8689528 (one tail; the other adds 2e-7).
  EXPECT_NEAR(twoSidedTPower(std::sqrt(10.0), 38, 0.05), 0.868953027723989724917313117725, 1e-6);
  // mpmath's quad of the same mean over the chi distribution.
  EXPECT_NEAR(twoSidedTPower(3, 4, 0.05), 0.619261459402330476667238457405, 1e-6);
  EXPECT_NEAR(twoSidedTPower(5, 1.5, 0.05), 0.532388366186100530993350581337, 1e-6);
  // R: power.t.test(power = .90, delta = 1) gives n = 22.02110 per group, so df = 2 (n - 1)
  // and the noncentrality sqrt(n / 2).
  EXPECT_NEAR(noncentralityForPower(0.9, 2 * (22.02110 - 1), 0.05), std::sqrt(22.02110 / 2), 2e-5);
  EXPECT_NEAR(noncentralityForPower(0.8, 4, 0.05), 3.7610595538250202713672040345, 1e-5);
}

TEST(WelchTestPower, FallsShortOfStudentsAtSmallCountsOnly) {
  for (const double lambda : {0.0, 1.5, 3.0, 4.5}) {
    // Many invocations: Welch's degrees of freedom hardly vary from 2 (n - 1).
    EXPECT_NEAR(welchTPower(lambda, 40, 40, 0.05), twoSidedTPower(lambda, 78, 0.05), 3e-3)
        << lambda;
    for (const std::size_t n : {2u, 3u, 5u}) {
      EXPECT_LE(welchTPower(lambda, n, n, 0.05), twoSidedTPower(lambda, 2.0 * (n - 1), 0.05))
          << lambda << ", " << n;
    }
  }
  // Equal sizes: the test is never too liberal.
  for (const std::size_t n : {2u, 3u, 4u, 8u}) EXPECT_LE(welchTPower(0, n, n, 0.05), 0.05);
  const double lambda = welchNoncentralityForPower(0.8, 3, 4, 0.05);
  EXPECT_NEAR(welchTPower(lambda, 3, 4, 0.05), 0.8, 1e-6);
}

}  // namespace
}  // namespace nopeustesti::testing

namespace nopeustesti::testing {
namespace {

// Against mpmath's gammainc at 30 digits (findroot for the quantiles).
TEST(ChiSquare, QuantilesMatchMpmath) {
  struct Case {
    double df, lower_fifth;
  };
  for (const Case c :
       {Case{1, 0.0641847546673015802454533537326}, Case{2, 0.44628710262841951153259018062},
        Case{4, 1.64877661806596921875914601553}, Case{7.5, 4.20583987843794792940544512587},
        Case{30, 23.3641145737900721929128968053}}) {
    EXPECT_NEAR(chiSquareQuantile(0.2, c.df), c.lower_fifth, 1e-10 * c.lower_fifth) << c.df;
  }
  EXPECT_NEAR(regularizedLowerGamma(3.5, 2.25), 0.279282726208851106475349912005, 1e-13);
  EXPECT_NEAR(regularizedLowerGamma(0.5, 7), 0.999817189367018164968240003449, 1e-13);
  // Two degrees of freedom: P(X <= x) = 1 - e^(-x / 2).
  EXPECT_NEAR(chiSquareQuantile(0.7, 2), -2 * std::log(0.3), 1e-10);
}

TEST(NormalQuantile, InvertsTheCdf) {
  EXPECT_NEAR(normalQuantile(0.975), 1.95996398454005423552459443052, 1e-12);
  EXPECT_NEAR(normalQuantile(0.8), 0.841621233572914205178706121363, 1e-12);
  EXPECT_NEAR(normalQuantile(0.5), 0, 1e-15);
  EXPECT_NEAR(normalQuantile(1e-6), -4.75342430882289894819398818985, 1e-9);
}

}  // namespace
}  // namespace nopeustesti::testing
