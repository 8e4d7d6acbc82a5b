#include "compare/chart_layout.h"

#include <algorithm>
#include <cmath>

namespace nopeustesti {

int chartRowPitchPx(std::size_t entries) {
  if (entries == 0) return 36;
  return static_cast<int>(std::clamp<std::size_t>(360 / entries, 14, 36));
}

int chartHeightPx(std::size_t entries) {
  return static_cast<int>(kChartRowsTopPx + kBelowRowsPx) +
         chartRowPitchPx(entries) * static_cast<int>(entries);
}

ChartAxis chartAxisFor(const Comparison& comparison) {
  double longest_bar = 1;
  double farthest = 1;
  const auto reach_of = [&](const FigureComparison& figure) {
    longest_bar = std::max(longest_bar, figure.speed_ratio);
    farthest = std::max(farthest, figure.speed_ratio_high.value_or(figure.speed_ratio));
  };
  for (const ComparisonEntry& entry : comparison.entries) {
    for (const FigureComparison& figure : entry.figures) reach_of(figure);
    if (entry.copies) reach_of(entry.copies->figures[kPhaseCount]);
  }
  // Times of a made-up file can give ratios past any sensible scale, even past a double.
  constexpr double kFarthestEnd = 1e9;
  const double reach = std::min(std::min(farthest, 2 * longest_bar) * 1.02, kFarthestEnd);
  for (double decade = 0.1; decade < kFarthestEnd; decade *= 10) {
    for (const double multiple : {1.0, 2.0, 2.5, 5.0}) {
      const double steps = std::ceil(reach / (decade * multiple));
      if (steps <= 5) return {decade * multiple, std::max(2.0, steps) * decade * multiple};
    }
  }
  return {kFarthestEnd / 5, kFarthestEnd};
}

ChartLayout chartLayoutFor(const Comparison& comparison) {
  ChartLayout layout;
  layout.rows = comparison.entries.size();
  layout.pitch = chartRowPitchPx(layout.rows);
  layout.bar_height = std::clamp(std::round(layout.pitch * 0.6), 8.0, 20.0);
  layout.label_font = layout.pitch >= 24 ? 13 : layout.pitch >= 18 ? 12 : 10;
  layout.value_font = layout.pitch >= 24 ? 11 : layout.pitch >= 18 ? 10 : 9;
  layout.groups = hasCopies(comparison) ? kFigureCount + 1 : kFigureCount;
  layout.group_width = (kChartWidthPx - 2 * kMarginPx - kLabelColumnPx) / layout.groups;
  layout.axis_length = std::floor(layout.group_width - kGroupGapPx - kValueRoomPx);
  layout.axis = chartAxisFor(comparison);
  return layout;
}

bool hasCopies(const Comparison& comparison) {
  return std::any_of(comparison.entries.begin(), comparison.entries.end(),
                     [](const ComparisonEntry& entry) { return entry.copies.has_value(); });
}

}  // namespace nopeustesti
