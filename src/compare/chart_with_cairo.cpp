#include "compare/chart_support.h"

namespace nopeustesti {

// The SVG is written as text and the PNG and PDF drawn with cairo.
bool canDrawChart(ChartFormat) {
  return true;
}

}  // namespace nopeustesti
