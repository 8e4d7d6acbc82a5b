// The chart in a build without cairo: the SVG is written as text, as in every build, and the
// launch refuses a PNG or a PDF before a comparison starts, so drawWithCairo is only the answer
// of a caller that did not ask first.

#include <stdexcept>

#include "compare/cairo_chart.h"
#include "compare/chart_support.h"
#include "text/messages.h"

namespace nopeustesti {

bool canDrawChart(ChartFormat format) {
  return format == ChartFormat::Svg;
}

std::string drawWithCairo(ChartFormat, int, int, const std::string&,
                          const std::function<void(ChartPainter&)>&) {
  throw std::runtime_error(tr("this build draws no PNG or PDF charts: it was built without cairo"));
}

}  // namespace nopeustesti
