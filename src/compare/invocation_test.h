#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <utility>

namespace nopeustesti {

// The least standard deviation of an entry's invocation levels on the log scale, 0.5 %: a few
// invocations that agree by chance must not make the error of their mean tiny.
inline constexpr double kLeastLogSpread = 0.005;

// The logarithms of one side's invocation medians, as the test needs them.
struct LogLevels {
  std::size_t count = 0;
  double mean = 0;
  double variance = 0;  // the sample variance, unfloored; 0 for one invocation
};

LogLevels logLevelsOf(std::span<const double> medians_ms);

// The variance the test takes for a side: its own, floored at kLeastLogSpread squared.
double flooredVariance(double variance);

// Welch's t-test of an entry's invocation levels against the baseline's.
struct InvocationTest {
  // The geometric mean of the baseline's invocation medians over the entry's: above 1, the
  // entry is faster.
  double speed_ratio = 1;
  // With at least two invocations on each side; nothing otherwise, when one invocation
  // cannot tell the machine from the moment.
  std::optional<double> speed_ratio_low;  // the ratio's 95 % interval
  std::optional<double> speed_ratio_high;
  std::optional<double> p_value;             // two-sided
  std::optional<double> degrees_of_freedom;  // Welch-Satterthwaite's
};

InvocationTest welchOnLogs(const LogLevels& entry, const LogLevels& baseline);

// The Welch-Satterthwaite degrees of freedom of two sides' variances over their counts (each
// at least 2).
double welchDegreesOfFreedom(double variance1, std::size_t n1, double variance2, std::size_t n2);

// What Welch's test of n1 and n2 invocations at level alpha can find with 80 % power, the
// spread between invocations being the same on both sides. The noncentralities are kept per level
// and pair of counts, as a fleet repeats them and finding one takes a numerical integral.
class DetectableDifferences {
 public:
  explicit DetectableDifferences(double alpha) : alpha_(alpha) {}

  double alpha() const { return alpha_; }

  // The smallest true difference, in per cent of the slower's speed, found with 80 % power by
  // n1 and n2 invocations (each at least 2) of the given standard deviation on the log scale.
  double detectablePct(double log_spread, std::size_t n1, std::size_t n2);

  // The invocations per side (at least 2) that find a difference of pct per cent with 80 %
  // power; nothing when more than kMostInvocations would be needed.
  static constexpr std::size_t kMostInvocations = 100000;
  std::optional<std::size_t> invocationsFor(double pct, double log_spread);

 private:
  double noncentrality(std::size_t n1, std::size_t n2);

  double alpha_;
  std::map<std::pair<std::size_t, std::size_t>, double> noncentrality_of_;
};

inline constexpr double kDetectionPower = 0.8;

}  // namespace nopeustesti
