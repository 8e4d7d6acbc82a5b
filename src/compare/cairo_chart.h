#pragma once

#include <functional>
#include <string>

#include "compare/chart_painter.h"

namespace nopeustesti {

// A PNG or a PDF (format is not Svg) of width_px by height_px, drawn by draw with cairo; the PDF
// titled pdf_title. Throws std::runtime_error if cairo fails. The one way from the chart to
// cairo, declared without it.
std::string drawWithCairo(ChartFormat format, int width_px, int height_px,
                          const std::string& pdf_title,
                          const std::function<void(ChartPainter&)>& draw);

}  // namespace nopeustesti
