#pragma once

#include <cmath>
#include <cstddef>

#include <vector>

#include "compare/chart_groups.h"

namespace nopeustesti {

// Where everything of the chart stands, in pixels, without drawing anything: the sizes, the one
// scale of the bars, and each row's place. The drawing (comparison_chart.cpp) reads it.

// The size of the chart, in pixels (a PNG's pixels, an SVG's px; a PDF has the same picture at
// 96 pixels to the inch, 3/4 of a point each): 1400 wide, and 224 high for the title, the key,
// the group headings and the axes, plus a row per entry, 36 high for up to 10 entries, then
// 360 / entries (whole pixels) down to 14 from 26 entries on.
inline constexpr int kChartWidthPx = 1400;
inline constexpr int kChartRowsTopPx = 168;  // where the first entry's row begins
int chartRowPitchPx(std::size_t entries);
int chartHeightPx(std::size_t entries);

// The most bars a chart draws (chartBarsOf its groups): as many as 400 rows of the single
// copy's five figures, the rows then of 14 pixels, which stay legible; past that the chart is
// refused rather than made unreadable. As every row has those five, it also bounds the rows.
inline constexpr std::size_t kMostChartBars = 2000;

// The fixed parts of the picture; the heights are those chartHeightPx adds up.
inline constexpr double kMarginPx = 28;
inline constexpr double kTitleBaselinePx = 44;
inline constexpr double kSubtitleBaselinePx = 70;
inline constexpr double kKeyBaselinePx = 98;
inline constexpr double kHeadingBaselinePx = 138;  // the groups' headings, two lines
inline constexpr double kBelowRowsPx = 56;         // the ticks' figures and the axis's title
inline constexpr double kLabelColumnPx = 230;
inline constexpr double kGroupGapPx = 10;   // between a group's left and its zero
inline constexpr double kValueRoomPx = 44;  // right of a group's axis, for the figures at the bars

// One scale for every group, in steps of a round size, 2 to 5 of them, that holds the
// baseline's 1, every bar and every whisker but those that reach past twice the longest bar.
struct ChartAxis {
  double step = 0.5;
  double end = 1.5;
};
ChartAxis chartAxisFor(const std::vector<ChartGroup>& groups);

// The rows and groups of a chart: the comparison's entries and the groups drawn of them.
struct ChartLayout {
  std::size_t rows = 0;
  double pitch = 36;
  double bar_height = 20;
  double label_font = 13;
  double value_font = 11;
  int groups = 0;  // those chartGroupsOf gives, side by side in its order
  double group_width = 0;
  double axis_length = 0;  // from a group's zero to the axis's end
  ChartAxis axis;

  double rowsBottom() const { return kChartRowsTopPx + pitch * static_cast<double>(rows); }
  double groupLeft(int k) const { return kMarginPx + kLabelColumnPx + group_width * k; }
  double zeroOf(int k) const { return std::round(groupLeft(k) + kGroupGapPx); }
  double lengthOf(double ratio) const { return ratio / axis.end * axis_length; }
};
ChartLayout chartLayoutFor(std::size_t rows, const std::vector<ChartGroup>& groups);

}  // namespace nopeustesti
