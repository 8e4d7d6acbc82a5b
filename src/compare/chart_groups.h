#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "compare/comparison.h"

namespace nopeustesti {

// What the chart shows side by side: groups of bars, one bar a row (an entry) in each group at
// most, all on one scale. The groups are a list (chart_groups.cpp): a new group is one entry
// there, and the layout, the drawing and the chart's limits follow from what it gives.

// What a bar's look says of its entry against the baseline of its group.
enum class BarVerdict {
  Baseline,        // the group's baseline itself: its ratio is 1 by definition
  Faster,          // significantly faster than the baseline
  Slower,          // significantly slower
  NotSignificant,  // apart from the baseline by no significant difference: hatched, "~"
  NoVerdict,       // not tested (a single invocation on either side): an outline, "?"
};

// One bar: the speed ratio to the group's baseline, the whisker of its interval where known.
struct ChartBar {
  double ratio = 1;
  std::optional<double> low;
  std::optional<double> high;
  BarVerdict verdict = BarVerdict::Baseline;
};

// A bar from one figure of the comparison: its verdict is the figure's test's, and a figure
// without a p-value (other than the baseline's own) has none.
ChartBar barOf(const FigureComparison& figure, bool baseline);

// A group as the chart draws it: its heading in the user's language ("Phase 1: Calculations"
// stands on two lines, split at ": "), and a bar or none for each row, in the entries' order.
struct ChartGroup {
  std::string heading;
  std::vector<std::optional<ChartBar>> bars;
};

// The groups of the list that have a bar in any row of the comparison, in the list's order:
// the single copy's four phases and whole run, then all copies' whole run where an entry has
// copies.
std::vector<ChartGroup> chartGroupsOf(const Comparison& comparison);

// The bars the groups draw, over all of their rows.
std::size_t chartBarsOf(const std::vector<ChartGroup>& groups);

}  // namespace nopeustesti
