#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "compare/comparison.h"
#include "compare/invocation_test.h"

namespace nopeustesti {

// The verdict of one figure of an entry against the baseline's, by its sittings or its pairs,
// and what the test could have found.

// The level a figure is tested at: alpha for the whole run, alpha / kPhaseFamily for a phase.
double significanceLevelOf(std::size_t figure, double alpha);

// The pooled variance of the logarithms of levels, from sides with at least two, and its
// degrees of freedom.
class PooledVariance {
 public:
  void add(const LogLevels& levels);
  std::optional<double> variance() const;
  double degrees() const { return degrees_; }

 private:
  double squares_ = 0;
  double degrees_ = 0;
};

// Welch's t on the two sides' sitting levels at figure.significance_level, and the promise
// from the spread of the two sides (or, with one sitting on each, comparison_wide's).
void compareSittings(FigureComparison& figure, const LogLevels& levels, const LogLevels& baseline,
                     const PooledVariance& comparison_wide, DetectableDifferences& detectable);

// The paired t-test of the differences (the baseline's log level less the entry's in each
// pair) at figure.significance_level, and its promise.
void comparePairs(FigureComparison& figure, std::span<const double> differences,
                  DetectableDifferences& detectable);

}  // namespace nopeustesti
