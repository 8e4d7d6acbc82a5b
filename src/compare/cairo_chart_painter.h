/*
 * Declares the painter that puts the chart's drawing calls onto a cairo context, which its creator
 * sets up and scales beforehand.
 */
#pragma once

#include <cairo.h>

#include <string>

#include "compare/chart_painter.h"

namespace nopeustesti {

// The chart's primitives over one cairo context in pixels: the PNG's and the PDF's painter.
class CairoChartPainter final : public ChartPainter {
 public:
  explicit CairoChartPainter(cairo_t* cr);

  using ChartPainter::font;
  using ChartPainter::line;
  // Overriding one overload hides the base's shorter ones of the same name; the using lines above
  // keep them callable.
  void font(double size_px, bool bold) override;
  double width(const std::string& text) override;
  void text(double x, double y, const std::string& text, ChartColour c) override;
  void rectangle(double x, double y, double w, double h, ChartColour c) override;
  void outline(double x, double y, double w, double h, ChartColour c) override;
  void line(double x1, double y1, double x2, double y2, double width_px, ChartColour c,
            bool dashed) override;
  void hatched(double x, double y, double w, double h) override;

 private:
  void colour(ChartColour c);
  // Borrowed: it is not released here and must outlive the painter.
  cairo_t* cr_;
};

}  // namespace nopeustesti
