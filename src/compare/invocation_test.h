#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <utility>

namespace nopeustesti {

// The least standard deviation of an entry's sitting levels (or of paired differences' halves)
// on the log scale, 1 %: a few sittings that agree by chance must not make the error of their
// mean tiny, and no measurement here resolves a level much finer (docs/measurements.md).
inline constexpr double kLeastLogSpread = 0.01;

// The logarithms of one side's levels (its sittings', or its invocations'), as the test needs
// them.
struct LogLevels {
  std::size_t count = 0;
  double mean = 0;
  double variance = 0;  // the sample variance, unfloored; 0 for one level
};

LogLevels logLevelsOf(std::span<const double> medians_ms);
// The same of levels already on the log scale.
LogLevels logLevelsOfLogs(std::span<const double> logs);

// The variance the test takes for a side: its own, floored at kLeastLogSpread squared.
double flooredVariance(double variance);

// A test of an entry's levels against the baseline's.
struct InvocationTest {
  // The geometric mean of the baseline's levels over the entry's: above 1, the entry is faster.
  double speed_ratio = 1;
  // With at least two levels on each side (two pairs when paired); nothing otherwise, when one
  // sitting cannot tell the machine from the hour.
  std::optional<double> speed_ratio_low;  // the ratio's interval at 1 - alpha
  std::optional<double> speed_ratio_high;
  std::optional<double> p_value;  // two-sided
  std::optional<double> degrees_of_freedom;
};

// Welch's t-test of an entry's levels against the baseline's, its interval at 1 - alpha.
InvocationTest welchOnLogs(const LogLevels& entry, const LogLevels& baseline, double alpha = 0.05);

// The paired t-test of the differences, the baseline's log level less the entry's in each pair,
// its interval at 1 - alpha. The differences' spread is floored at kLeastLogSpread times the
// square root of 2, that of two floored levels.
InvocationTest pairedOnLogs(std::span<const double> differences, double alpha);

// The Welch-Satterthwaite degrees of freedom of two sides' variances over their counts (each
// at least 2).
double welchDegreesOfFreedom(double variance1, std::size_t n1, double variance2, std::size_t n2);

// The power to promise with: the stated difference is found with kDetectionPower by a test of
// the true spread, which the spread measured only estimates; the promise takes the upper
// bound of its one-sided kPromiseConfidence interval, so that it holds in each comparison with
// that confidence, not only on average.
inline constexpr double kDetectionPower = 0.8;
inline constexpr double kPromiseConfidence = 0.8;

// What Welch's test of n1 and n2 levels at level alpha (or the paired test of n pairs) can find
// with kDetectionPower, the spread being the same on both sides. The noncentralities are kept
// per pair of counts, as a fleet repeats them and finding one takes a numerical integral.
class DetectableDifferences {
 public:
  explicit DetectableDifferences(double alpha) : alpha_(alpha) {}

  double alpha() const { return alpha_; }

  // The spread to promise with: the upper kPromiseConfidence bound of a spread estimated with
  // the given degrees of freedom (at least 1), floored at kLeastLogSpread.
  double promisedSpread(double log_spread, double degrees_of_freedom);

  // The smallest true difference, in per cent of the slower's speed, found with
  // kDetectionPower by n1 and n2 levels (each at least 2) of the given standard deviation on
  // the log scale.
  double detectablePct(double log_spread, std::size_t n1, std::size_t n2);
  // The same for n pairs (at least 2) whose differences spread by difference_spread.
  double pairedDetectablePct(double difference_spread, std::size_t n);

  // The levels per side (at least 2) that find a difference of pct per cent with
  // kDetectionPower; nothing when more than kMostInvocations would be needed.
  static constexpr std::size_t kMostInvocations = 100000;
  std::optional<std::size_t> invocationsFor(double pct, double log_spread);
  // The same in pairs.
  std::optional<std::size_t> pairsFor(double pct, double difference_spread);

 private:
  double noncentrality(std::size_t n1, std::size_t n2);
  double pairedNoncentrality(std::size_t n);
  // The least count from 2 to kMostInvocations that finds the target (a log ratio) at the
  // spread, where a count of n and the spread's standard error over sqrt(n) is what
  // lambda(n) says.
  template <typename Lambda>
  std::optional<std::size_t> leastCount(double target, double error_per_root, Lambda lambda);

  double alpha_;
  std::map<std::pair<std::size_t, std::size_t>, double> noncentrality_of_;
  std::map<std::size_t, double> paired_noncentrality_of_;
  std::map<double, double> chi_square_of_;
  std::optional<double> normal_lambda_;  // the normal test's noncentrality for the power  // the
                                         // lower quantile, by degrees of freedom
};

}  // namespace nopeustesti
