/*
 * Summarises samples by sorting: summarise takes the median of the samples, then the median of
 * their distances from it.
 */
#include "cli/statistics.h"

#include <algorithm>
#include <cmath>

namespace nopeustesti {

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  if (values.size() % 2 == 1) return values[middle];
  return (values[middle - 1] + values[middle]) / 2;
}

Summary summarise(std::vector<double> samples) {
  Summary summary;
  summary.median = median(samples);
  const auto [lowest, highest] = std::minmax_element(samples.begin(), samples.end());
  summary.minimum = *lowest;
  summary.maximum = *highest;
  // The extremes were copied out above, since this overwrites the samples. For 10, 12 and 20 the
  // distances from 12 are 2, 0 and 8; their median 2 gives 16.67 %.
  for (double& sample : samples) sample = std::fabs(sample - summary.median);
  const double deviation = median(std::move(samples));
  summary.spread_percent = summary.median > 0 ? 100 * deviation / summary.median : 0;
  return summary;
}

}  // namespace nopeustesti
