#pragma once

#include <string>
#include <string_view>

#include "compare/comparison_chart.h"

namespace nopeustesti {

// How wide a text is in the chart's typeface (DejaVu Sans, plain or bold) at a size, in pixels.
class TextMetrics {
 public:
  virtual ~TextMetrics() = default;
  virtual double width(std::string_view utf8, double size_px, bool bold) const = 0;
};

// The drawing primitives the chart needs, in pixels with y downwards, whatever they draw on:
// cairo for the PNG and the PDF, SVG elements written as text for the SVG.
class ChartPainter {
 public:
  virtual ~ChartPainter() = default;

  // The font of the texts that follow, DejaVu Sans at size_px.
  virtual void font(double size_px, bool bold) = 0;
  void font(double size_px) { font(size_px, false); }
  // How far a text in that font runs.
  virtual double width(const std::string& text) = 0;

  // Text with its baseline at y, from x, ending at x, or centred on x.
  virtual void text(double x, double y, const std::string& text, ChartColour c) = 0;
  virtual void textEndingAt(double x, double y, const std::string& text, ChartColour c) {
    this->text(x - width(text), y, text, c);
  }
  virtual void textCentredOn(double x, double y, const std::string& text, ChartColour c) {
    this->text(x - width(text) / 2, y, text, c);
  }

  // The longest start of text, by whole characters, that fits in width_px with "…" after it.
  std::string fitted(const std::string& text, double width_px);
  // text whole if it fits in width_px, else its start and its end by whole characters with "…"
  // between them: what tells two labels apart is often at their end (a file's name, a time).
  std::string fittedInMiddle(const std::string& text, double width_px);

  virtual void rectangle(double x, double y, double w, double h, ChartColour c) = 0;
  // A rectangle's edge alone, a pixel wide and inside the rectangle.
  virtual void outline(double x, double y, double w, double h, ChartColour c) = 0;
  virtual void line(double x1, double y1, double x2, double y2, double width_px, ChartColour c,
                    bool dashed) = 0;
  void line(double x1, double y1, double x2, double y2, double width_px, ChartColour c) {
    line(x1, y1, x2, y2, width_px, c, false);
  }
  // A bar of a difference that is not significant: kNotSignificantBar with lines of kHatch
  // across at 45°, and an edge of kHatch.
  virtual void hatched(double x, double y, double w, double h) = 0;
};

// Draws the comparison's chart, kChartWidthPx by chartHeightPx of its entries.
void drawChartOn(ChartPainter& painter, const Comparison& comparison);

}  // namespace nopeustesti
