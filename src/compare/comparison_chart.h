#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "compare/chart_layout.h"
#include "compare/comparison.h"

namespace nopeustesti {

// The comparison as a chart: one group per phase and one for the whole run, side by side, and
// in each one horizontal bar per entry, one row per entry across the groups. A bar's length is
// the entry's speed ratio to the baseline on one scale for all groups, with a whisker over the
// ratio's interval; bars whose difference is not significant are hatched and their figures
// marked "~", and bars without a verdict (a single invocation on either side) are outlines
// marked "?". The labels stand at the rows' left, with the title (with the day of the
// comparison), the key to the bars, and the axes in the user's language.

enum class ChartFormat { Png, Svg, Pdf };

// The format a file name asks for by its extension (.png, .svg, .pdf, in any case).
std::optional<ChartFormat> chartFormatFor(const std::string& path);

// The fills of the bars. Hatched bars are kNotSignificantBar with lines of kHatch across.
struct ChartColour {
  std::uint8_t r, g, b;
  bool operator==(const ChartColour&) const = default;
};
inline constexpr ChartColour kBaselineBar{0x6E, 0x6E, 0x6E};
inline constexpr ChartColour kFasterBar{0x00, 0x72, 0xB2};  // blue
inline constexpr ChartColour kSlowerBar{0xD5, 0x5E, 0x00};  // vermilion
inline constexpr ChartColour kNotSignificantBar{0xD4, 0xD4, 0xD4};
inline constexpr ChartColour kHatch{0x80, 0x80, 0x80};

// The chart file's bytes in the format: the PNG and the PDF drawn with cairo, the SVG written
// as text. Throws std::runtime_error if cairo fails.
std::string drawChart(const Comparison& comparison, ChartFormat format);

}  // namespace nopeustesti
