/*
 * Works out the chart's sizes and its scale from the number of rows and the bars' ratios.
 * chartLayoutFor combines the row pitch with the axis that chartAxisFor picks, and chartHeightPx
 * uses the same pitch, so the picture's height and its rows agree.
 */
#include "compare/chart_layout.h"

#include <algorithm>
#include <cmath>

namespace nopeustesti {

int chartRowPitchPx(std::size_t entries) {
  if (entries == 0) return 36;
  // Whole-number division: 12 entries give 30, and 26 give 13, raised to 14.
  return static_cast<int>(std::clamp<std::size_t>(360 / entries, 14, 36));
}

int chartHeightPx(std::size_t entries) {
  return static_cast<int>(kChartRowsTopPx + kBelowRowsPx) +
         chartRowPitchPx(entries) * static_cast<int>(entries);
}

ChartAxis chartAxisFor(const std::vector<ChartGroup>& groups) {
  // Both start at 1 so that the baseline fits even when every bar is shorter.
  double longest_bar = 1;
  double farthest = 1;
  for (const ChartGroup& group : groups) {
    for (const std::optional<ChartBar>& bar : group.bars) {
      if (!bar) continue;
      longest_bar = std::max(longest_bar, bar->ratio);
      farthest = std::max(farthest, bar->high.value_or(bar->ratio));
    }
  }
  // Times of a made-up file can give ratios past any sensible scale, even past a double.
  constexpr double kFarthestEnd = 1e9;
  // With a longest bar of 1.5 and a whisker to 5, the reach is 3 * 1.02 = 3.06; the first step
  // needing at most 5 is then 1, and the axis ends at 4.
  const double reach = std::min(std::min(farthest, 2 * longest_bar) * 1.02, kFarthestEnd);
  for (double decade = 0.1; decade < kFarthestEnd; decade *= 10) {
    for (const double multiple : {1.0, 2.0, 2.5, 5.0}) {
      const double steps = std::ceil(reach / (decade * multiple));
      if (steps <= 5) return {decade * multiple, std::max(2.0, steps) * decade * multiple};
    }
  }
  return {kFarthestEnd / 5, kFarthestEnd};
}

ChartLayout chartLayoutFor(std::size_t rows, const std::vector<ChartGroup>& groups) {
  ChartLayout layout;
  layout.rows = rows;
  layout.pitch = chartRowPitchPx(layout.rows);
  // A pitch of 36 gives 22, held to 20; a pitch of 14 gives 8.
  layout.bar_height = std::clamp(std::round(layout.pitch * 0.6), 8.0, 20.0);
  layout.label_font = layout.pitch >= 24 ? 13 : layout.pitch >= 18 ? 12 : 10;
  layout.value_font = layout.pitch >= 24 ? 11 : layout.pitch >= 18 ? 10 : 9;
  layout.groups = static_cast<int>(groups.size());
  // A chart without rows has no groups either: its one width is then the whole room.
  layout.group_width =
      (kChartWidthPx - 2 * kMarginPx - kLabelColumnPx) / std::max(1, layout.groups);
  // Six groups are about 185.7 wide each, which leaves an axis of 131.
  layout.axis_length = std::floor(layout.group_width - kGroupGapPx - kValueRoomPx);
  layout.axis = chartAxisFor(groups);
  return layout;
}

}  // namespace nopeustesti
