#include "compare/comparison_statistics.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "text/contract.h"

namespace nopeustesti {

namespace {

// C(n1 + n2, n1) as a product of ratios, which stays far from overflow.
double arrangements(int n1, int n2) {
  double count = 1;
  for (int k = 1; k <= n1; ++k) count = count * (n2 + k) / k;
  return count;
}

// The counts of arrangements of samples of n1 and n2 distinct values with each U from 0 to
// u_most. The largest of i + j values either belongs to the first sample,
// where it beats all j of the second, or to the second, where it beats none:
//   count(i, j)[u] = count(i - 1, j)[u - j] + count(i, j - 1)[u].
// Only the counts up to u_most are needed, which keeps the work small in the tails.
std::vector<double> exactCounts(int n1, int n2, int u_most) {
  const std::size_t width = static_cast<std::size_t>(u_most) + 1;
  // counts[i] is count(i, j) for the j reached; for j = 0 only U = 0 is possible.
  std::vector<std::vector<double>> counts(static_cast<std::size_t>(n1) + 1,
                                          std::vector<double>(width, 0.0));
  for (auto& count : counts) count[0] = 1;
  for (std::size_t j = 1; j <= static_cast<std::size_t>(n2); ++j) {
    // counts[i - 1] already holds count(i - 1, j) when counts[i] takes it in; U of i and j
    // values is at most i j, so the counts past it stay 0.
    for (std::size_t i = 1; i < counts.size(); ++i) {
      const std::size_t end = std::min(width, i * j + 1);
      for (std::size_t u = j; u < end; ++u) counts[i][u] += counts[i - 1][u - j];
    }
  }
  return std::move(counts[static_cast<std::size_t>(n1)]);
}

// P(U <= u_most) for samples of n1 and n2 distinct values.
double exactLowerTail(int n1, int n2, int u_most) {
  double below = 0;
  for (const double count : exactCounts(n1, n2, u_most)) below += count;
  return below / arrangements(n1, n2);
}

struct Ranked {
  double first_rank_sum = 0;  // of the first sample, tied values at their mean rank
  double tie_term = 0;        // the sum of t^3 - t over the groups of t equal values
  bool ties = false;
};

Ranked rank(std::span<const double> first, std::span<const double> second) {
  std::vector<std::pair<double, bool>> values;  // the value, and whether it is of the first
  values.reserve(first.size() + second.size());
  for (const double value : first) values.emplace_back(value, true);
  for (const double value : second) values.emplace_back(value, false);
  std::sort(values.begin(), values.end());
  Ranked ranked;
  for (std::size_t start = 0; start < values.size();) {
    std::size_t end = start + 1;
    while (end < values.size() && values[end].first == values[start].first) ++end;
    // Ranks start + 1 to end share their mean.
    const double mean_rank = (static_cast<double>(start + 1) + static_cast<double>(end)) / 2;
    for (std::size_t k = start; k < end; ++k) {
      if (values[k].second) ranked.first_rank_sum += mean_rank;
    }
    const double t = static_cast<double>(end - start);
    if (end - start > 1) {
      ranked.ties = true;
      ranked.tie_term += t * t * t - t;
    }
    start = end;
  }
  return ranked;
}

}  // namespace

double UNullDistributions::lowerTail(int n1, int n2, int u) {
  NOPEUSTESTI_EXPECT(n1 >= 1 && n2 >= 1 && u >= 0 && u <= n1 * n2);
  // U of n1 against n2 is distributed as U of n2 against n1.
  const std::pair<int, int> key = std::minmax(n1, n2);
  auto found = lower_tails_.find(key);
  if (found == lower_tails_.end()) {
    std::vector<double> tail = exactCounts(key.first, key.second, key.first * key.second / 2);
    const double all = arrangements(key.first, key.second);
    double below = 0;
    for (double& count : tail) {
      below += count;
      count = below / all;
    }
    found = lower_tails_.emplace(key, std::move(tail)).first;
  }
  const std::vector<double>& tail = found->second;
  if (u < 0) return 0;
  if (u >= n1 * n2) return 1;
  if (static_cast<std::size_t>(u) < tail.size()) {
    return tail[static_cast<std::size_t>(u)];
  }
  // P(U <= u) = 1 - P(U >= u + 1) = 1 - P(U <= n1 n2 - u - 1).
  return 1 - tail[static_cast<std::size_t>(n1 * n2 - u - 1)];
}

namespace {

UTestResult uTest(std::span<const double> first, std::span<const double> second,
                  UNullDistributions* known) {
  NOPEUSTESTI_EXPECT(!first.empty() && !second.empty());
  const double n1 = static_cast<double>(first.size());
  const double n2 = static_cast<double>(second.size());
  const Ranked ranked = rank(first, second);
  UTestResult result;
  result.u = ranked.first_rank_sum - n1 * (n1 + 1) / 2;

  if (!ranked.ties && first.size() <= kLargestExactSample && second.size() <= kLargestExactSample) {
    result.method = UTestMethod::Exact;
    // U is symmetric about n1 n2 / 2, so P(U >= u) = P(U <= n1 n2 - u).
    const int u = static_cast<int>(std::lround(result.u));
    const int u_most = std::min(u, static_cast<int>(first.size() * second.size()) - u);
    const int n1_count = static_cast<int>(first.size());
    const int n2_count = static_cast<int>(second.size());
    const double tail = known ? known->lowerTail(n1_count, n2_count, u_most)
                              : exactLowerTail(n1_count, n2_count, u_most);
    result.p_value = std::min(1.0, 2 * tail);
    return result;
  }

  result.method = UTestMethod::Normal;
  const double n = n1 + n2;
  const double variance = n1 * n2 / 12 * ((n + 1) - ranked.tie_term / (n * (n - 1)));
  if (!(variance > 0)) {
    result.p_value = 1;  // every value the same: nothing tells the samples apart
    return result;
  }
  const double z = std::max(0.0, std::fabs(result.u - n1 * n2 / 2) - 0.5) / std::sqrt(variance);
  result.p_value = std::min(1.0, std::erfc(z / std::sqrt(2.0)));
  return result;
}

}  // namespace

UTestResult mannWhitneyU(std::span<const double> first, std::span<const double> second) {
  return uTest(first, second, nullptr);
}

UTestResult mannWhitneyU(std::span<const double> first, std::span<const double> second,
                         UNullDistributions& known) {
  return uTest(first, second, &known);
}

double smallestExactPValue(int n1, int n2) {
  return std::min(1.0, 2 / arrangements(n1, n2));
}

double geometricMean(std::span<const double> values) {
  NOPEUSTESTI_EXPECT(!values.empty());
  double logarithms = 0;
  for (const double value : values) logarithms += std::log(value);
  return std::exp(logarithms / static_cast<double>(values.size()));
}

}  // namespace nopeustesti
