#pragma once

#include <cstddef>
#include <map>
#include <span>
#include <utility>
#include <vector>

namespace nopeustesti {

// How the p-value of a Mann-Whitney U test was found.
enum class UTestMethod {
  Exact,   // the exact distribution of U: no ties, both samples of at most kLargestExactSample
  Normal,  // the normal approximation with the tie correction and a continuity correction of 1/2
};

inline constexpr int kLargestExactSample = 50;

struct UTestResult {
  // The pairs (x of the first sample, y of the second) with x > y, and half those with x = y.
  double u = 0;
  double p_value = 1;  // two-sided
  UTestMethod method = UTestMethod::Exact;
};

// The two-sided Mann-Whitney U test of two samples of at least one value each:
// p = min(1, 2 min(P(U <= u), P(U >= u))) under the hypothesis that both come from one
// distribution. Exact when no value occurs twice in the two together and neither holds more
// than kLargestExactSample values (the counts of arrangements in floating point, since
// C(100, 50) is about 10^29), otherwise the normal approximation.
// The exact null distributions of U already worked out, one per pair of sample sizes: a fleet
// of alike machines repeats the sizes, and each distribution costs n1 n2 (n1 n2 / 2) steps.
class UNullDistributions {
 public:
  // P(U <= u) for samples of n1 and n2 distinct values, u from 0 to n1 n2.
  double lowerTail(int n1, int n2, int u);

 private:
  // The cumulative probabilities up to U = n1 n2 / 2, the other half by symmetry.
  std::map<std::pair<int, int>, std::vector<double>> lower_tails_;
};

UTestResult mannWhitneyU(std::span<const double> first, std::span<const double> second);
// The same, the exact distribution taken from or kept in known.
UTestResult mannWhitneyU(std::span<const double> first, std::span<const double> second,
                         UNullDistributions& known);

// The smallest p-value that the exact test can give for samples of n1 and n2 values,
// 2 / C(n1 + n2, n1) (at most 1): when it is not below the significance level, no difference
// can be significant, however large.
double smallestExactPValue(int n1, int n2);

// The geometric mean of positive values (at least one): the n-th root of their product,
// through logarithms so that no product overflows.
double geometricMean(std::span<const double> values);

}  // namespace nopeustesti
