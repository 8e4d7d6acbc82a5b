// The chart in a build without cairo: it draws nothing, and the launch refuses --plot before a
// comparison starts, so drawChart is only the answer of a caller that did not ask first.

#include <stdexcept>

#include "compare/chart_support.h"
#include "compare/comparison_chart.h"
#include "console/messages.h"

namespace nopeustesti {

bool canDrawChart(ChartFormat) {
  return false;
}

std::string drawChart(const Comparison&, ChartFormat) {
  throw std::runtime_error(tr("this build draws no charts: it was built without cairo"));
}

}  // namespace nopeustesti
