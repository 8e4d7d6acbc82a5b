#include "report/statistics.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "text/contract.h"

namespace nopeustesti {

namespace {

// The median of values, which it reorders: the middle one put in its sorted place, the smaller
// before it and the larger after, without sorting either side (a fleet's comparison summarises
// tens of thousands of figures).
double medianPlaced(std::span<double> values) {
  NOPEUSTESTI_EXPECT(!values.empty());
  const std::size_t middle = values.size() / 2;
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle),
                   values.end());
  const double upper = values[middle];
  if (values.size() % 2 == 1) return upper;
  const double lower =
      *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle));
  return (lower + upper) / 2;
}

}  // namespace

double medianInPlace(std::span<double> values) {
  return medianPlaced(values);
}

double median(std::vector<double> values) {
  return medianInPlace(values);
}

std::size_t lowerMiddlePlace(const std::vector<double>& values) {
  std::vector<std::size_t> order(values.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return values[a] < values[b]; });
  return order[(order.size() - 1) / 2];
}

std::optional<int> medianIntervalRank(int n) {
  // P(B = k) by P(B = k + 1) = P(B = k) (n - k) / (k + 1), from twelve standard deviations
  // below the middle: the terms before add less than 1e-30, and the work grows as the square
  // root of n rather than as n.
  const int start = std::max(0, static_cast<int>(n / 2.0 - 6 * std::sqrt(static_cast<double>(n))));
  double term = std::exp(std::lgamma(n + 1.0) - std::lgamma(start + 1.0) -
                         std::lgamma(n - start + 1.0) + n * std::log(0.5));
  double below = 0;  // P(B <= k)
  int rank = start;
  for (int k = start; k < n; ++k) {
    below += term;
    if (2 * below > 0.05) break;
    rank = k + 1;
    term = term * (n - k) / (k + 1);
  }
  if (rank == 0) return std::nullopt;
  return rank;
}

namespace {

// The median and its interval into summary, the samples reordered on the way: the middle one in
// its sorted place, and each of the interval's ranks found among the values on its own side.
void placeMedianAndInterval(std::span<double> samples, Summary& summary) {
  const std::size_t n = samples.size();
  summary.median = medianPlaced(samples);
  if (const std::optional<int> rank = medianIntervalRank(static_cast<int>(n))) {
    const auto at = [&](std::size_t place) {
      return samples.begin() + static_cast<std::ptrdiff_t>(place);
    };
    const std::size_t middle = n / 2;
    const std::size_t low = static_cast<std::size_t>(*rank - 1);
    const std::size_t high = n - static_cast<std::size_t>(*rank);
    std::nth_element(samples.begin(), at(low), at(middle));
    summary.ci_low = samples[low];
    if (high > middle) std::nth_element(at(middle + 1), at(high), samples.end());
    summary.ci_high = samples[high];
  }
}

}  // namespace

Summary summarise(std::vector<double> samples) {
  NOPEUSTESTI_EXPECT(!samples.empty());
  Summary summary;
  const std::size_t n = samples.size();
  double sum = 0;
  for (const double sample : samples) sum += sample;
  summary.mean = sum / static_cast<double>(n);
  if (n > 1) {
    double squares = 0;
    for (const double sample : samples)
      squares += (sample - summary.mean) * (sample - summary.mean);
    summary.stddev = std::sqrt(squares / static_cast<double>(n - 1));
  }
  const auto [lowest, highest] = std::minmax_element(samples.begin(), samples.end());
  summary.minimum = *lowest;
  summary.maximum = *highest;
  placeMedianAndInterval(samples, summary);
  for (double& sample : samples) sample = std::fabs(sample - summary.median);
  const double deviation = medianInPlace(samples);
  summary.spread_percent = summary.median > 0 ? 100 * deviation / summary.median : 0;
  return summary;
}

Summary medianSummary(std::vector<double> samples) {
  return medianSummaryInPlace(samples);
}

Summary medianSummaryInPlace(std::span<double> samples) {
  Summary summary;
  placeMedianAndInterval(samples, summary);
  return summary;
}

}  // namespace nopeustesti
