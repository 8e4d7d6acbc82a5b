#include "compare/chart_support.h"

namespace nopeustesti {

// drawChart draws every format with cairo.
bool canDrawChart(ChartFormat) {
  return true;
}

}  // namespace nopeustesti
