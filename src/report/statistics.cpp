#include "report/statistics.h"

#include <algorithm>
#include <cmath>

namespace nopeustesti {

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  if (values.size() % 2 == 1) return values[middle];
  return (values[middle - 1] + values[middle]) / 2;
}

std::optional<int> medianIntervalRank(int n) {
  // P(B = k) in logarithms, which stay finite for any count of runs.
  const double log_half_to_n = n * std::log(0.5);
  double below = 0;  // P(B <= k)
  int rank = 0;
  for (int k = 0; k < n; ++k) {
    below += std::exp(std::lgamma(n + 1.0) - std::lgamma(k + 1.0) - std::lgamma(n - k + 1.0) +
                      log_half_to_n);
    if (2 * below > 0.05) break;
    rank = k + 1;
  }
  if (rank == 0) return std::nullopt;
  return rank;
}

Summary summarise(std::vector<double> samples) {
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
  if (const std::optional<int> rank = medianIntervalRank(static_cast<int>(n))) {
    std::vector<double> sorted = samples;
    std::sort(sorted.begin(), sorted.end());
    summary.ci_low = sorted[static_cast<std::size_t>(*rank - 1)];
    summary.ci_high = sorted[n - static_cast<std::size_t>(*rank)];
  }
  summary.median = median(samples);
  const auto [lowest, highest] = std::minmax_element(samples.begin(), samples.end());
  summary.minimum = *lowest;
  summary.maximum = *highest;
  for (double& sample : samples) sample = std::fabs(sample - summary.median);
  const double deviation = median(std::move(samples));
  summary.spread_percent = summary.median > 0 ? 100 * deviation / summary.median : 0;
  return summary;
}

}  // namespace nopeustesti
