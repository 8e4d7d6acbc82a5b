#include "compare/t_distribution.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "compare/chi_square.h"

namespace nopeustesti {

namespace {

// The continued fraction of I_x(a, b) by the modified Lentz method, which converges fast for
// x < (a + 1) / (a + b + 2).
double betaContinuedFraction(double x, double a, double b) {
  constexpr double kTiny = 1e-300;
  constexpr double kEpsilon = 1e-15;
  constexpr int kMostTerms = 10000;
  double c = 1;
  double d = 1 - (a + b) * x / (a + 1);
  if (std::fabs(d) < kTiny) d = kTiny;
  d = 1 / d;
  double fraction = d;
  for (int m = 1; m <= kMostTerms; ++m) {
    const double m2 = 2.0 * m;
    // The even step, then the odd one.
    double term = m * (b - m) * x / ((a + m2 - 1) * (a + m2));
    d = 1 + term * d;
    if (std::fabs(d) < kTiny) d = kTiny;
    c = 1 + term / c;
    if (std::fabs(c) < kTiny) c = kTiny;
    d = 1 / d;
    fraction *= d * c;
    term = -(a + m) * (a + b + m) * x / ((a + m2) * (a + m2 + 1));
    d = 1 + term * d;
    if (std::fabs(d) < kTiny) d = kTiny;
    c = 1 + term / c;
    if (std::fabs(c) < kTiny) c = kTiny;
    d = 1 / d;
    const double step = d * c;
    fraction *= step;
    if (std::fabs(step - 1) < kEpsilon) break;
  }
  return fraction;
}

double standardNormalCdf(double z) {
  return 0.5 * std::erfc(-z / std::sqrt(2.0));
}

// The logarithm of the t density's constant factor, and the density with it.
double logDensityFactor(double df) {
  return std::lgamma((df + 1) / 2) - std::lgamma(df / 2) - 0.5 * std::log(df * M_PI);
}

double studentTDensity(double t, double df, double log_factor) {
  return std::exp(log_factor - (df + 1) / 2 * std::log1p(t * t / df));
}

// Nodes and weights of Simpson's rule for the mean of a function of a chi-square variable V of
// df degrees of freedom, over u = V^(1/4) (the square root of the chi variable), where the
// density stays smooth at 0 even for one degree of freedom.
struct ChiSquareRule {
  std::vector<double> values;   // of V
  std::vector<double> weights;  // summing to about 1
};

ChiSquareRule chiSquareRule(double df, int intervals) {
  const double centre = std::sqrt(std::max(df - 1, 0.0));
  const double from = std::sqrt(std::max(0.0, centre - 10));
  const double to = std::sqrt(centre + 10);
  const double width = (to - from) / intervals;
  const double log_norm = std::log(4.0) - (df / 2) * std::log(2.0) - std::lgamma(df / 2);
  ChiSquareRule rule;
  for (int i = 0; i <= intervals; ++i) {
    const double u = from + width * i;
    const double w = u * u;
    const double density =
        u > 0 ? std::exp(log_norm + (2 * df - 1) * std::log(u) - w * w / 2) : 0.0;
    const double simpson = (i == 0 || i == intervals) ? 1 : (i % 2 == 1 ? 4 : 2);
    rule.values.push_back(w * w);
    rule.weights.push_back(simpson * width / 3 * density);
  }
  return rule;
}

}  // namespace

double regularizedIncompleteBeta(double x, double a, double b) {
  if (x <= 0) return 0;
  if (x >= 1) return 1;
  const double log_front =
      std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) + a * std::log(x) + b * std::log1p(-x);
  const double front = std::exp(log_front);
  // The fraction converges on the side of the mean; the other side by symmetry.
  if (x < (a + 1) / (a + b + 2)) return front * betaContinuedFraction(x, a, b) / a;
  return 1 - front * betaContinuedFraction(1 - x, b, a) / b;
}

double studentTCdf(double t, double degrees_of_freedom) {
  if (std::isinf(t)) return t > 0 ? 1 : 0;
  const double df = degrees_of_freedom;
  // P(|T| > |t|) = I_{df / (df + t^2)}(df / 2, 1 / 2).
  const double tails = regularizedIncompleteBeta(df / (df + t * t), df / 2, 0.5);
  return t > 0 ? 1 - tails / 2 : tails / 2;
}

double studentTQuantile(double probability, double degrees_of_freedom) {
  if (probability == 0.5) return 0;
  // Symmetric: the upper half found, the lower mirrored, so that Newton's steps stay on the
  // convex side of the distribution.
  const double upper = std::max(probability, 1 - probability);
  const double df = degrees_of_freedom;
  // A bracket [low, high] with cdf(low) <= upper <= cdf(high).
  double low = 0;
  double high = 1;
  while (studentTCdf(high, df) < upper && high < 1e300) {
    low = high;
    high *= 4;
  }
  double t = (low + high) / 2;
  const double log_factor = logDensityFactor(df);
  for (int step = 0; step < 200; ++step) {
    const double miss = studentTCdf(t, df) - upper;
    if (miss > 0) {
      high = t;
    } else {
      low = t;
    }
    const double density = studentTDensity(t, df, log_factor);
    double next = density > 0 ? t - miss / density : (low + high) / 2;
    // Newton's step when it stays in the bracket, halving when it does not.
    if (!(next > low && next < high)) next = (low + high) / 2;
    if (std::fabs(next - t) <= 1e-14 * std::max(1.0, std::fabs(t))) {
      t = next;
      break;
    }
    t = next;
  }
  return probability > 0.5 ? t : -t;
}

namespace {

// The power of the two-sided t-test whose critical t is given.
double powerAtCritical(double noncentrality, double df, double critical) {
  const double lambda = std::fabs(noncentrality);
  // T = (Z + lambda) / (W / sqrt(df)) with W the square root of a chi-square variable of df
  // degrees of freedom, whose density is 2 w^(df - 1) e^(-w^2 / 2) / (2^(df / 2) Gamma(df / 2)).
  // The power is the mean over W of P(Z + lambda > c W / sqrt(df)) + P(Z + lambda < -c ...),
  // integrated by Simpson's rule over the part of W's range that holds any of its mass. Taken
  // over u = sqrt(w), where the density becomes 4 u^(2 df - 1) e^(-u^4 / 2) / (...), which stays
  // smooth at 0 for one and two degrees of freedom too.
  const double centre = std::sqrt(std::max(df - 1, 0.0));
  const double from = std::sqrt(std::max(0.0, centre - 12));
  const double to = std::sqrt(centre + 12);
  // Simpson's rule is exact to 1e-13 here with 200 intervals from 6 degrees of freedom on;
  // fewer degrees of freedom need 1000 for 1e-12 (the density steepens at 0).
  const int kIntervals = df >= 6 ? 200 : 1000;
  const double width = (to - from) / kIntervals;
  const double log_norm = std::log(4.0) - (df / 2) * std::log(2.0) - std::lgamma(df / 2);
  const double scale = critical / std::sqrt(df);
  double sum = 0;
  for (int i = 0; i <= kIntervals; ++i) {
    const double u = from + width * i;
    const double w = u * u;
    const double density =
        u > 0 ? std::exp(log_norm + (2 * df - 1) * std::log(u) - w * w / 2) : 0.0;
    const double rejected =
        standardNormalCdf(lambda - scale * w) + standardNormalCdf(-lambda - scale * w);
    const double weight = (i == 0 || i == kIntervals) ? 1 : (i % 2 == 1 ? 4 : 2);
    sum += weight * density * rejected;
  }
  return std::clamp(sum * width / 3, 0.0, 1.0);
}

// The root of an increasing miss(lambda) above 0, from a guessed bracket [low, high] (low's miss
// known to be below 0): high doubled until its miss is not, then regula falsi with Illinois'
// halving, since each step costs an integral.
template <typename Miss>
double increasingRoot(Miss miss, double low, double miss_low, double high,
                      double relative_tolerance) {
  double miss_high = miss(high);
  while (miss_high < 0 && high < 1e6) {
    low = high;
    miss_low = miss_high;
    high *= 2;
    miss_high = miss(high);
  }
  int kept_side = 0;
  double lambda = high;
  for (int step = 0; step < 60 && high - low > relative_tolerance * high; ++step) {
    lambda = (low * miss_high - high * miss_low) / (miss_high - miss_low);
    const double miss_here = miss(lambda);
    if (miss_here == 0) return lambda;
    if (miss_here < 0) {
      low = lambda;
      miss_low = miss_here;
      if (kept_side == -1) miss_high /= 2;
      kept_side = -1;
    } else {
      high = lambda;
      miss_high = miss_here;
      if (kept_side == 1) miss_low /= 2;
      kept_side = 1;
    }
    if (std::fabs(miss_here) < 1e-12) break;
  }
  return lambda;
}

}  // namespace

double twoSidedTPower(double noncentrality, double degrees_of_freedom, double alpha) {
  return powerAtCritical(noncentrality, degrees_of_freedom,
                         studentTQuantile(1 - alpha / 2, degrees_of_freedom));
}

double noncentralityForPower(double power, double degrees_of_freedom, double alpha) {
  const double df = degrees_of_freedom;
  const double critical = studentTQuantile(1 - alpha / 2, df);
  // The normal approximation of the noncentral t puts the root near critical + z_power times
  // sqrt(1 + critical^2 / (2 df)); the bracket starts just above it. With no difference the
  // power is alpha.
  const double start =
      1.1 * (critical + normalQuantile(power) * std::sqrt(1 + critical * critical / (2 * df)));
  return increasingRoot(
      [&](double lambda) { return powerAtCritical(lambda, df, critical) - power; }, 0,
      alpha - power, std::max(start, 0.5), 1e-10);
}

namespace {

// What Welch's power at n1 and n2 samples and level alpha integrates over, whatever the
// noncentrality: the critical t over the degrees of freedom Welch's test can have, from
// min(d1, d2) to d1 + d2, on a grid in 1 / df, where the quantile is nearly straight; and the
// rules over the two sample variances.
class WelchPower {
 public:
  WelchPower(std::size_t n1, std::size_t n2, double alpha)
      : n1_(static_cast<double>(n1)),
        n2_(static_cast<double>(n2)),
        d1_(n1_ - 1),
        d2_(n2_ - 1),
        inverse_low_(1 / (d1_ + d2_)),
        inverse_high_(1 / std::min(d1_, d2_)),
        first_(chiSquareRule(d1_, kIntervals)),
        second_(chiSquareRule(d2_, kIntervals)) {
    for (int g = 0; g <= kGrid; ++g) {
      const double inverse = inverse_low_ + (inverse_high_ - inverse_low_) * g / kGrid;
      critical_[static_cast<std::size_t>(g)] = studentTQuantile(1 - alpha / 2, 1 / inverse);
    }
  }

  double at(double noncentrality) const {
    const double lambda = std::fabs(noncentrality);
    const double true_error = 1 / n1_ + 1 / n2_;
    double power = 0;
    for (std::size_t i = 0; i < first_.values.size(); ++i) {
      if (first_.weights[i] == 0) continue;
      // The variances over the counts, of a spread of 1.
      const double a = first_.values[i] / d1_ / n1_;
      double inner = 0;
      for (std::size_t j = 0; j < second_.values.size(); ++j) {
        if (second_.weights[j] == 0) continue;
        const double b = second_.values[j] / d2_ / n2_;
        const double df = (a + b) * (a + b) / (a * a / d1_ + b * b / d2_);
        const double reach = criticalAt(df) * std::sqrt((a + b) / true_error);
        inner += second_.weights[j] *
                 (standardNormalCdf(lambda - reach) + standardNormalCdf(-lambda - reach));
      }
      power += first_.weights[i] * inner;
    }
    return std::clamp(power, 0.0, 1.0);
  }

 private:
  static constexpr int kGrid = 64;
  static constexpr int kIntervals = 48;

  double criticalAt(double df) const {
    const double place =
        std::clamp((1 / df - inverse_low_) / (inverse_high_ - inverse_low_) * kGrid, 0.0,
                   static_cast<double>(kGrid));
    const auto below = static_cast<std::size_t>(std::min(place, kGrid - 1.0));
    const double share = place - static_cast<double>(below);
    return critical_[below] * (1 - share) + critical_[below + 1] * share;
  }

  double n1_, n2_, d1_, d2_;
  double inverse_low_, inverse_high_;
  std::array<double, kGrid + 1> critical_{};
  ChiSquareRule first_;
  ChiSquareRule second_;
};

}  // namespace

double welchTPower(double noncentrality, std::size_t n1, std::size_t n2, double alpha) {
  return WelchPower(n1, n2, alpha).at(noncentrality);
}

double welchNoncentralityForPower(double power, std::size_t n1, std::size_t n2, double alpha) {
  // Welch's test is less powerful than Student's at the most degrees of freedom it can have,
  // n1 + n2 - 2, and about as powerful as Student's at the fewest, the smaller side's: the root
  // lies from the first's noncentrality to near the second's.
  const double at_most = noncentralityForPower(power, static_cast<double>(n1 + n2 - 2), alpha);
  const double at_fewest =
      noncentralityForPower(power, static_cast<double>(std::min(n1, n2) - 1), alpha);
  const WelchPower welch(n1, n2, alpha);
  const auto miss = [&](double lambda) { return welch.at(lambda) - power; };
  return increasingRoot(miss, at_most, miss(at_most), std::max(at_fewest, at_most * 1.01), 1e-6);
}

}  // namespace nopeustesti
