#pragma once

#include <string>

#include "compare/chart_painter.h"

namespace nopeustesti {

// The chart as an SVG document written as text, without cairo: its texts as <text> elements in
// DejaVu Sans or the viewer's nearest fonts (so they can be searched, selected and read
// aloud), laid out by the widths the metrics give; the hatching one <pattern>; lines drawn one
// after another alike in one <path>.
class SvgChartPainter final : public ChartPainter {
 public:
  // A picture of width_px by height_px with a title and a description for what reads it out.
  SvgChartPainter(const TextMetrics& metrics, int width_px, int height_px, const std::string& title,
                  const std::string& description);

  using ChartPainter::font;
  using ChartPainter::line;
  void font(double size_px, bool bold) override;
  double width(const std::string& text) override;
  void text(double x, double y, const std::string& text, ChartColour c) override;
  // Anchored at their end or middle, so that they stay in place in a font of other widths.
  void textEndingAt(double x, double y, const std::string& text, ChartColour c) override;
  void textCentredOn(double x, double y, const std::string& text, ChartColour c) override;
  void rectangle(double x, double y, double w, double h, ChartColour c) override;
  void outline(double x, double y, double w, double h, ChartColour c) override;
  void line(double x1, double y1, double x2, double y2, double width_px, ChartColour c,
            bool dashed) override;
  void hatched(double x, double y, double w, double h) override;

  // The document, whole; the painter is spent.
  std::string finished();

 private:
  struct Font {
    double size_px = 13;
    bool bold = false;
    bool operator==(const Font&) const = default;
  };
  struct Stroke {
    ChartColour colour;
    double width_px;
    bool dashed;
    bool operator==(const Stroke&) const = default;
  };

  void anchoredText(double x, double y, const std::string& text, ChartColour c, const char* anchor);
  void rect(double x, double y, double w, double h, const char* fill, const char* stroke);
  void number(const char* attribute, double value);
  void endPath();

  const TextMetrics& metrics_;
  std::string svg_;
  Font font_;
  bool in_font_group_ = false;
  Font group_font_;
  bool in_path_ = false;
  Stroke path_stroke_{};
};

}  // namespace nopeustesti
