#include "compare/chart_groups.h"

#include <algorithm>
#include <array>

#include "report/figure_names.h"
#include "text/messages.h"

namespace nopeustesti {

namespace {

// One group the chart can show: its heading, and the bar it gives an entry, if any.
struct GroupKind {
  std::string (*heading)();
  std::optional<ChartBar> (*bar)(const ComparisonEntry& entry);
};

// Figure k of the single copy, against the comparison's baseline by the comparison's unit.
template <int k>
constexpr GroupKind kSingleCopyFigure{[] {
                                        static_assert(k >= 0 && k < kFigureCount, "no such figure");
                                        return nameOfFigure(k);
                                      },
                                      [](const ComparisonEntry& entry) -> std::optional<ChartBar> {
                                        return barOf(entry.figures[k], entry.baseline);
                                      }};

// The chart's groups, left to right.
constexpr std::array kGroupKinds{
    kSingleCopyFigure<0>,
    kSingleCopyFigure<1>,
    kSingleCopyFigure<2>,
    kSingleCopyFigure<3>,
    kSingleCopyFigure<kPhaseCount>,
    // All copies' whole run, against the copies' baseline and by invocations whatever the
    // unit; an entry without copies has no bar.
    GroupKind{[] { return formatted(tr("All copies at once: %s"), tr("Whole run")); },
              [](const ComparisonEntry& entry) -> std::optional<ChartBar> {
                if (!entry.copies) return std::nullopt;
                return barOf(entry.copies->figures[kPhaseCount], entry.copies->baseline);
              }},
};

}  // namespace

ChartBar barOf(const FigureComparison& figure, bool baseline) {
  ChartBar bar{figure.speed_ratio, figure.speed_ratio_low, figure.speed_ratio_high};
  if (baseline) {
    bar.verdict = BarVerdict::Baseline;
  } else if (!figure.p_value) {
    bar.verdict = BarVerdict::NoVerdict;
  } else if (!figure.significant.value_or(true)) {
    bar.verdict = BarVerdict::NotSignificant;
  } else {
    bar.verdict = figure.speed_ratio >= 1 ? BarVerdict::Faster : BarVerdict::Slower;
  }
  return bar;
}

std::vector<ChartGroup> chartGroupsOf(const Comparison& comparison) {
  std::vector<ChartGroup> groups;
  for (const GroupKind& kind : kGroupKinds) {
    ChartGroup group;
    group.bars.reserve(comparison.entries.size());
    for (const ComparisonEntry& entry : comparison.entries) group.bars.push_back(kind.bar(entry));
    const auto drawn = [](const std::optional<ChartBar>& bar) { return bar.has_value(); };
    if (std::none_of(group.bars.begin(), group.bars.end(), drawn)) continue;
    group.heading = kind.heading();
    groups.push_back(std::move(group));
  }
  return groups;
}

std::size_t chartBarsOf(const std::vector<ChartGroup>& groups) {
  std::size_t bars = 0;
  for (const ChartGroup& group : groups) {
    bars += static_cast<std::size_t>(
        std::count_if(group.bars.begin(), group.bars.end(),
                      [](const std::optional<ChartBar>& bar) { return bar.has_value(); }));
  }
  return bars;
}

}  // namespace nopeustesti
