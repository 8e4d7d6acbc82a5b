#pragma once

namespace nopeustesti {

// The normal and the chi-square distributions, for the noncentralities' starting points and
// the upper confidence bound of a spread.

// The z with P(Z <= z) = probability for the standard normal Z, for a probability above 0 and
// below 1.
double normalQuantile(double probability);

// The x with P(X <= x) = probability for a chi-square variable X of the given degrees of
// freedom (positive, whole or not), for a probability above 0 and below 1.
double chiSquareQuantile(double probability, double degrees_of_freedom);

// The regularized lower incomplete gamma function P(a, x) for positive a and x >= 0.
double regularizedLowerGamma(double a, double x);

}  // namespace nopeustesti
