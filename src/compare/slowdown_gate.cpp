#include "compare/slowdown_gate.h"

#include <cmath>

#include "compare/comparison.h"

namespace nopeustesti {

SlowdownGate slowdownGate(const Comparison& comparison, double percent) {
  SlowdownGate gate;
  gate.percent = percent;
  gate.ratio_limit = 1 / (1 + percent / 100);
  for (std::size_t e = 0; e < comparison.entries.size(); ++e) {
    const ComparisonEntry& entry = comparison.entries[e];
    if (entry.baseline) continue;
    const FigureComparison& whole = entry.figures[kPhaseCount];
    const SlowdownGate::Entry outcome{e, whole.speed_ratio, whole.speed_ratio_low,
                                      whole.speed_ratio_high};
    // The upper bound alone decides: below the limit, even the fastest the entry may be is
    // slower than the slowdown allowed. A bound that is no number tells nothing either way.
    if (!whole.speed_ratio_high || !std::isfinite(*whole.speed_ratio_high)) {
      gate.undecided.push_back(outcome);
    } else if (*whole.speed_ratio_high < gate.ratio_limit) {
      gate.failing.push_back(outcome);
    } else {
      gate.passing.push_back(outcome);
    }
  }
  return gate;
}

}  // namespace nopeustesti
