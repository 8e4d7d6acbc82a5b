#include "compare/invocation_test.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "compare/chi_square.h"
#include "compare/t_distribution.h"

namespace nopeustesti {

LogLevels logLevelsOfLogs(std::span<const double> logs) {
  LogLevels levels;
  levels.count = logs.size();
  for (const double value : logs) levels.mean += value;
  levels.mean /= static_cast<double>(levels.count);
  if (levels.count < 2) return levels;
  double squares = 0;
  for (const double value : logs) {
    const double deviation = value - levels.mean;
    squares += deviation * deviation;
  }
  levels.variance = squares / static_cast<double>(levels.count - 1);
  return levels;
}

LogLevels logLevelsOf(std::span<const double> medians_ms) {
  std::vector<double> logs(medians_ms.size());
  std::transform(medians_ms.begin(), medians_ms.end(), logs.begin(),
                 [](double value) { return std::log(value); });
  return logLevelsOfLogs(logs);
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

namespace {

// The test of a log ratio with its standard error and degrees of freedom.
InvocationTest tTest(double log_ratio, double standard_error, double df, double alpha) {
  InvocationTest test;
  test.speed_ratio = std::exp(log_ratio);
  const double t = log_ratio / standard_error;
  test.p_value = std::min(1.0, 2 * studentTCdf(-std::fabs(t), df));
  const double reach = studentTQuantile(1 - alpha / 2, df) * standard_error;
  test.speed_ratio_low = std::exp(log_ratio - reach);
  test.speed_ratio_high = std::exp(log_ratio + reach);
  test.degrees_of_freedom = df;
  return test;
}

}  // namespace

InvocationTest welchOnLogs(const LogLevels& entry, const LogLevels& baseline, double alpha) {
  const double log_ratio = baseline.mean - entry.mean;
  if (entry.count < 2 || baseline.count < 2) {
    InvocationTest test;
    test.speed_ratio = std::exp(log_ratio);
    return test;
  }
  const double entry_variance = flooredVariance(entry.variance);
  const double baseline_variance = flooredVariance(baseline.variance);
  const double standard_error = std::sqrt(entry_variance / static_cast<double>(entry.count) +
                                          baseline_variance / static_cast<double>(baseline.count));
  const double df =
      welchDegreesOfFreedom(entry_variance, entry.count, baseline_variance, baseline.count);
  return tTest(log_ratio, standard_error, df, alpha);
}

InvocationTest pairedOnLogs(std::span<const double> differences, double alpha) {
  const LogLevels levels = logLevelsOfLogs(differences);
  if (levels.count < 2) {
    InvocationTest test;
    test.speed_ratio = std::exp(levels.mean);
    return test;
  }
  const double variance = std::max(levels.variance, 2 * kLeastLogSpread * kLeastLogSpread);
  const double standard_error = std::sqrt(variance / static_cast<double>(levels.count));
  return tTest(levels.mean, standard_error, static_cast<double>(levels.count - 1), alpha);
}

double DetectableDifferences::promisedSpread(double log_spread, double degrees_of_freedom) {
  auto found = chi_square_of_.find(degrees_of_freedom);
  if (found == chi_square_of_.end()) {
    found = chi_square_of_
                .emplace(degrees_of_freedom,
                         chiSquareQuantile(1 - kPromiseConfidence, degrees_of_freedom))
                .first;
  }
  const double bound = log_spread * std::sqrt(degrees_of_freedom / found->second);
  return std::max(bound, kLeastLogSpread);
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

double DetectableDifferences::pairedNoncentrality(std::size_t n) {
  const auto found = paired_noncentrality_of_.find(n);
  if (found != paired_noncentrality_of_.end()) return found->second;
  const double lambda = noncentralityForPower(kDetectionPower, static_cast<double>(n - 1), alpha_);
  paired_noncentrality_of_.emplace(n, lambda);
  return lambda;
}

double DetectableDifferences::detectablePct(double log_spread, std::size_t n1, std::size_t n2) {
  const double standard_error =
      std::max(log_spread, kLeastLogSpread) *
      std::sqrt(1 / static_cast<double>(n1) + 1 / static_cast<double>(n2));
  return std::expm1(noncentrality(n1, n2) * standard_error) * 100;
}

double DetectableDifferences::pairedDetectablePct(double difference_spread, std::size_t n) {
  const double spread = std::max(difference_spread, std::sqrt(2.0) * kLeastLogSpread);
  return std::expm1(pairedNoncentrality(n) * spread / std::sqrt(static_cast<double>(n))) * 100;
}

template <typename Lambda>
std::optional<std::size_t> DetectableDifferences::leastCount(double target, double error_per_root,
                                                             Lambda lambda) {
  const auto finds = [&](std::size_t n) {
    return lambda(n) * error_per_root / std::sqrt(static_cast<double>(n)) <= target;
  };
  // A t-test needs a larger noncentrality than the normal test that knows its spread, and the
  // fewer the counts the larger: n finds the target once n >= (lambda(n) error / target)^2.
  // The normal test's count is a lower bound of the answer, and the count that lambda there
  // asks for an upper one, since lambda only falls from there on; the answer lies between.
  if (!normal_lambda_) {
    normal_lambda_ = normalQuantile(1 - alpha_ / 2) + normalQuantile(kDetectionPower);
  }
  // A hair under it, so that rounding cannot lift the lower bound over the answer.
  const double normal_lambda = *normal_lambda_ * (1 - 1e-12);
  const auto countFor = [&](double lambda_there) {
    const double root = lambda_there * error_per_root / target;
    return root * root;
  };
  const double most = static_cast<double>(kMostInvocations);
  if (countFor(normal_lambda) > most) return std::nullopt;
  std::size_t low =
      std::max<std::size_t>(2, static_cast<std::size_t>(std::ceil(countFor(normal_lambda))));
  if (finds(low)) return low;
  std::size_t high = static_cast<std::size_t>(std::min(most, std::ceil(countFor(lambda(low)))));
  // Rounding aside, high finds it; should it not, doubling on up to kMostInvocations.
  while (!finds(high)) {
    if (high == kMostInvocations) return std::nullopt;
    low = high;
    high = std::min(2 * high, kMostInvocations);
  }
  // low does not find it, high does: halving between them.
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

std::optional<std::size_t> DetectableDifferences::invocationsFor(double pct, double log_spread) {
  return leastCount(std::log1p(pct / 100), std::max(log_spread, kLeastLogSpread) * std::sqrt(2.0),
                    [this](std::size_t n) { return noncentrality(n, n); });
}

std::optional<std::size_t> DetectableDifferences::pairsFor(double pct, double difference_spread) {
  return leastCount(std::log1p(pct / 100),
                    std::max(difference_spread, std::sqrt(2.0) * kLeastLogSpread),
                    [this](std::size_t n) { return pairedNoncentrality(n); });
}

}  // namespace nopeustesti
