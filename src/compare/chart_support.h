#pragma once

#include "compare/comparison_chart.h"

namespace nopeustesti {

// Whether this build draws charts in the format. A build without cairo (NOPEUSTESTI_WINDOW off,
// the terminal modes' package) draws the SVG alone; which file defines this is the build's
// choice: chart_with_cairo.cpp or chart_without_cairo.cpp.
bool canDrawChart(ChartFormat format);

}  // namespace nopeustesti
