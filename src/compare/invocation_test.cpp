#include "compare/invocation_test.h"

#include <algorithm>
#include <cmath>

#include "compare/t_distribution.h"

namespace nopeustesti {

LogLevels logLevelsOf(std::span<const double> medians_ms) {
  LogLevels levels;
  levels.count = medians_ms.size();
  for (const double value : medians_ms) levels.mean += std::log(value);
  levels.mean /= static_cast<double>(levels.count);
  if (levels.count < 2) return levels;
  double squares = 0;
  for (const double value : medians_ms) {
    const double deviation = std::log(value) - levels.mean;
    squares += deviation * deviation;
  }
  levels.variance = squares / static_cast<double>(levels.count - 1);
  return levels;
}

double flooredVariance(double variance) {
  return std::max(variance, kLeastLogSpread * kLeastLogSpread);
}

double welchDegreesOfFreedom(double variance1, std::size_t n1, double variance2, std::size_t n2) {
  const double a = variance1 / static_cast<double>(n1);
  const double b = variance2 / static_cast<double>(n2);
  return (a + b) * (a + b) /
         (a * a / static_cast<double>(n1 - 1) + b * b / static_cast<double>(n2 - 1));
}

InvocationTest welchOnLogs(const LogLevels& entry, const LogLevels& baseline) {
  InvocationTest test;
  const double log_ratio = baseline.mean - entry.mean;
  test.speed_ratio = std::exp(log_ratio);
  if (entry.count < 2 || baseline.count < 2) return test;
  const double entry_variance = flooredVariance(entry.variance);
  const double baseline_variance = flooredVariance(baseline.variance);
  const double standard_error = std::sqrt(entry_variance / static_cast<double>(entry.count) +
                                          baseline_variance / static_cast<double>(baseline.count));
  const double df =
      welchDegreesOfFreedom(entry_variance, entry.count, baseline_variance, baseline.count);
  const double t = log_ratio / standard_error;
  test.p_value = std::min(1.0, 2 * studentTCdf(-std::fabs(t), df));
  const double reach = studentTQuantile(0.975, df) * standard_error;
  test.speed_ratio_low = std::exp(log_ratio - reach);
  test.speed_ratio_high = std::exp(log_ratio + reach);
  test.degrees_of_freedom = df;
  return test;
}

double DetectableDifferences::noncentrality(std::size_t n1, std::size_t n2) {
  const auto key = std::minmax(n1, n2);
  const auto found = noncentrality_of_.find(key);
  if (found != noncentrality_of_.end()) return found->second;
  // Welch's own power while either side is small; beyond, where its degrees of freedom hardly
  // vary, Student's t at those of both sides spreading alike, as they are taken to.
  constexpr std::size_t kMostIntegrated = 12;
  const double lambda =
      std::min(n1, n2) <= kMostIntegrated
          ? welchNoncentralityForPower(kDetectionPower, n1, n2, alpha_)
          : noncentralityForPower(kDetectionPower, welchDegreesOfFreedom(1, n1, 1, n2), alpha_);
  noncentrality_of_.emplace(key, lambda);
  return lambda;
}

double DetectableDifferences::detectablePct(double log_spread, std::size_t n1, std::size_t n2) {
  const double standard_error =
      std::max(log_spread, kLeastLogSpread) *
      std::sqrt(1 / static_cast<double>(n1) + 1 / static_cast<double>(n2));
  return std::expm1(noncentrality(n1, n2) * standard_error) * 100;
}

std::optional<std::size_t> DetectableDifferences::invocationsFor(double pct, double log_spread) {
  const double target = std::log1p(pct / 100);
  const auto finds = [&](std::size_t n) {
    return noncentrality(n, n) * std::max(log_spread, kLeastLogSpread) *
               std::sqrt(2 / static_cast<double>(n)) <=
           target;
  };
  if (!finds(kMostInvocations)) return std::nullopt;
  // More invocations find smaller differences: doubling up to the first that finds it, then
  // halving, which keeps the counts tried (and their integrals) few.
  std::size_t low = 1;  // does not find it (or is too few to test)
  std::size_t high = 2;
  while (!finds(high)) {
    low = high;
    high = std::min(high * 2, kMostInvocations);
  }
  while (high - low > 1) {
    const std::size_t middle = low + (high - low) / 2;
    if (finds(middle)) {
      high = middle;
    } else {
      low = middle;
    }
  }
  return high;
}

}  // namespace nopeustesti
