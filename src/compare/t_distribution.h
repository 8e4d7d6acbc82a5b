#pragma once

#include <cstddef>

namespace nopeustesti {

// Student's t distribution with any positive degrees of freedom, whole or not (Welch's test
// gives fractions).

// P(T <= t), from the regularized incomplete beta function.
double studentTCdf(double t, double degrees_of_freedom);

// The t with P(T <= t) = probability, for a probability above 0 and below 1.
double studentTQuantile(double probability, double degrees_of_freedom);

// The regularized incomplete beta function I_x(a, b) for x in [0, 1] and positive a and b.
double regularizedIncompleteBeta(double x, double a, double b);

// The power of the two-sided t-test at level alpha: the chance that |T| passes the critical t
// when T follows the noncentral t distribution with the given degrees of freedom and
// noncentrality (the true difference over its standard error).
double twoSidedTPower(double noncentrality, double degrees_of_freedom, double alpha);

// The power of Welch's two-sided test at level alpha of n1 and n2 samples (each at least 2)
// of one normal spread, at a true difference of noncentrality standard errors: its degrees of
// freedom and its error vary with the samples' variances, which a double integral over the
// two chi-square distributions takes in. Below Student's power at small counts, where
// Welch's degrees of freedom fall short of n1 + n2 - 2.
double welchTPower(double noncentrality, std::size_t n1, std::size_t n2, double alpha);

// The noncentrality at which the two-sided t-test at level alpha has the given power (above
// alpha and below 1).
double noncentralityForPower(double power, double degrees_of_freedom, double alpha);
// The same for Welch's test of n1 and n2 samples.
double welchNoncentralityForPower(double power, std::size_t n1, std::size_t n2, double alpha);

}  // namespace nopeustesti
