/*
 * Turns the log levels of one figure, or its paired log differences, into a test result and a
 * statement of what the test could have detected. Both comparisons read figure.significance_level,
 * so it has to be set before they run. Each copies its test into the figure first, then derives a
 * spread from the observed variance and asks the shared DetectableDifferences for percentages and
 * counts.
 */
#include "compare/figure_verdict.h"

#include <cmath>

namespace nopeustesti {

double significanceLevelOf(std::size_t figure, double alpha) {
  return figure < static_cast<std::size_t>(kPhaseCount) ? alpha / kPhaseFamily : alpha;
}

void PooledVariance::add(const LogLevels& levels) {
  if (levels.count < 2) return;
  // Variance times (count - 1) restores the sum of squares, so sides weigh by their degrees:
  // variances 0.01 of 3 and 0.04 of 2 pool to (0.02 + 0.04) / 3 = 0.02.
  squares_ += levels.variance * static_cast<double>(levels.count - 1);
  degrees_ += static_cast<double>(levels.count - 1);
}

std::optional<double> PooledVariance::variance() const {
  return degrees_ > 0 ? std::optional(squares_ / degrees_) : std::nullopt;
}

namespace {

void takeTest(FigureComparison& figure, const InvocationTest& test) {
  figure.speed_ratio = test.speed_ratio;
  figure.speed_ratio_low = test.speed_ratio_low;
  figure.speed_ratio_high = test.speed_ratio_high;
  figure.p_value = test.p_value;
  // Without a p-value, significant keeps the value it had.
  if (test.p_value) figure.significant = *test.p_value < figure.significance_level;
}

}  // namespace

void compareSittings(FigureComparison& figure, const LogLevels& levels, const LogLevels& baseline,
                     const PooledVariance& comparison_wide, DetectableDifferences& detectable) {
  takeTest(figure, welchOnLogs(levels, baseline, figure.significance_level));
  PooledVariance pooled;
  pooled.add(levels);
  pooled.add(baseline);
  // One side with two sittings is enough to use the figure's own spread.
  const PooledVariance& known = pooled.variance() ? pooled : comparison_wide;
  if (!known.variance()) return;
  const double spread = detectable.promisedSpread(std::sqrt(*known.variance()), known.degrees());
  // With a single sitting on either side there is no p-value, yet the counts below are still
  // given.
  if (figure.p_value) {
    figure.detectable_difference_pct =
        detectable.detectablePct(spread, levels.count, baseline.count);
  }
  figure.invocations_for_5_pct = detectable.invocationsFor(5, spread);
  figure.invocations_for_10_pct = detectable.invocationsFor(10, spread);
}

void comparePairs(FigureComparison& figure, std::span<const double> differences,
                  DetectableDifferences& detectable) {
  takeTest(figure, pairedOnLogs(differences, figure.significance_level));
  const LogLevels levels = logLevelsOfLogs(differences);
  // One difference has no spread and would leave zero degrees of freedom.
  if (levels.count < 2) return;
  const double spread =
      detectable.promisedSpread(std::sqrt(levels.variance), static_cast<double>(levels.count - 1));
  figure.detectable_difference_pct = detectable.pairedDetectablePct(spread, levels.count);
  figure.invocations_for_5_pct = detectable.pairsFor(5, spread);
  figure.invocations_for_10_pct = detectable.pairsFor(10, spread);
}

}  // namespace nopeustesti
