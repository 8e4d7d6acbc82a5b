#include "compare/chi_square.h"

#include <algorithm>
#include <cmath>

namespace nopeustesti {

double normalQuantile(double probability) {
  // Newton's steps on the cdf from 0, bracketed, as for Student's t.
  double low = -40;
  double high = 40;
  double z = 0;
  for (int step = 0; step < 200; ++step) {
    const double miss = 0.5 * std::erfc(-z / std::sqrt(2.0)) - probability;
    if (miss > 0) {
      high = z;
    } else {
      low = z;
    }
    const double density = std::exp(-z * z / 2) / std::sqrt(2 * M_PI);
    double next = density > 0 ? z - miss / density : (low + high) / 2;
    if (!(next > low && next < high)) next = (low + high) / 2;
    if (std::fabs(next - z) <= 1e-15 * std::max(1.0, std::fabs(z))) return next;
    z = next;
  }
  return z;
}

double regularizedLowerGamma(double a, double x) {
  if (x <= 0) return 0;
  const double log_front = a * std::log(x) - x - std::lgamma(a);
  constexpr double kEpsilon = 1e-15;
  constexpr int kMostTerms = 10000;
  if (x < a + 1) {
    // The series x^a e^-x / Gamma(a + 1) (1 + x / (a + 1) + x^2 / ((a + 1)(a + 2)) + ...).
    double term = 1 / a;
    double sum = term;
    for (int n = 1; n < kMostTerms; ++n) {
      term *= x / (a + n);
      sum += term;
      if (std::fabs(term) < std::fabs(sum) * kEpsilon) break;
    }
    return std::clamp(sum * std::exp(log_front), 0.0, 1.0);
  }
  // The upper tail's continued fraction by the modified Lentz method.
  constexpr double kTiny = 1e-300;
  double b = x + 1 - a;
  double c = 1 / kTiny;
  double d = 1 / b;
  double fraction = d;
  for (int n = 1; n < kMostTerms; ++n) {
    const double an = -n * (n - a);
    b += 2;
    d = an * d + b;
    if (std::fabs(d) < kTiny) d = kTiny;
    c = b + an / c;
    if (std::fabs(c) < kTiny) c = kTiny;
    d = 1 / d;
    const double step = d * c;
    fraction *= step;
    if (std::fabs(step - 1) < kEpsilon) break;
  }
  return std::clamp(1 - std::exp(log_front) * fraction, 0.0, 1.0);
}

double chiSquareQuantile(double probability, double degrees_of_freedom) {
  // P(X <= x) = P(df / 2, x / 2); halving on the logarithm of x, as the lower quantiles of one or
  // two degrees of freedom lie many decades below the mean.
  const double a = degrees_of_freedom / 2;
  double low = std::log(1e-300);
  double high = std::log(std::max(1e3, 100 * degrees_of_freedom));
  for (int step = 0; step < 200 && high - low > 1e-13; ++step) {
    const double middle = (low + high) / 2;
    if (regularizedLowerGamma(a, std::exp(middle) / 2) < probability) {
      low = middle;
    } else {
      high = middle;
    }
  }
  return std::exp((low + high) / 2);
}

}  // namespace nopeustesti
