/*
 * Carries out the chart's drawing primitives as cairo calls on one context. The font set by font
 * stays in force for the width and text calls that follow, so it has to be chosen first, while
 * each drawing call sets its own colour and, where it strokes, its line width.
 */
#include "compare/cairo_chart_painter.h"

#include <algorithm>

namespace nopeustesti {

CairoChartPainter::CairoChartPainter(cairo_t* cr) : cr_(cr) {
  // The same text widths in every format: the layout does not follow a screen's hinting.
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(cr_, options);
  cairo_font_options_destroy(options);
}

void CairoChartPainter::colour(ChartColour c) {
  cairo_set_source_rgb(cr_, c.r / 255.0, c.g / 255.0, c.b / 255.0);
}

void CairoChartPainter::font(double size_px, bool bold) {
  cairo_select_font_face(cr_, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr_, size_px);
}

double CairoChartPainter::width(const std::string& text) {
  cairo_text_extents_t extents;
  cairo_text_extents(cr_, text.c_str(), &extents);
  // The advance, not the inked width, so that spaces at the ends count too.
  return extents.x_advance;
}

void CairoChartPainter::text(double x, double y, const std::string& text, ChartColour c) {
  colour(c);
  cairo_move_to(cr_, x, y);
  cairo_show_text(cr_, text.c_str());
}

void CairoChartPainter::rectangle(double x, double y, double w, double h, ChartColour c) {
  colour(c);
  cairo_rectangle(cr_, x, y, w, h);
  cairo_fill(cr_);
}

void CairoChartPainter::outline(double x, double y, double w, double h, ChartColour c) {
  colour(c);
  cairo_set_line_width(cr_, 1);
  // A stroke is centred on its path, so half a pixel inwards keeps it inside: x 10 and w 5 give a
  // path from 10.5 to 14.5, which inks 10 to 15.
  cairo_rectangle(cr_, x + 0.5, y + 0.5, w - 1, h - 1);
  cairo_stroke(cr_);
}

void CairoChartPainter::line(double x1, double y1, double x2, double y2, double width_px,
                             ChartColour c, bool dashed) {
  colour(c);
  cairo_set_line_width(cr_, width_px);
  const double dash = 4;
  // One length means 4 on and 4 off; a count of 0 means a solid line.
  cairo_set_dash(cr_, &dash, dashed ? 1 : 0, 0);
  cairo_move_to(cr_, x1, y1);
  cairo_line_to(cr_, x2, y2);
  cairo_stroke(cr_);
  // Dashes stay on the context, and outline and hatched count on solid strokes.
  cairo_set_dash(cr_, nullptr, 0, 0);
}

void CairoChartPainter::hatched(double x, double y, double w, double h) {
  rectangle(x, y, w, h, kNotSignificantBar);
  cairo_save(cr_);
  cairo_rectangle(cr_, x, y, w, h);
  cairo_clip(cr_);
  // Starts h to the left so that the slanted lines also cover the top left corner; the clip cuts
  // off what falls outside the bar.
  for (double from = x - h; from < x + w; from += 6) line(from, y + h, from + h, y, 1, kHatch);
  cairo_restore(cr_);
  colour(kHatch);
  cairo_set_line_width(cr_, 1);
  // A bar narrower than a pixel would otherwise get a negative width.
  cairo_rectangle(cr_, x + 0.5, y + 0.5, std::max(0.0, w - 1), h - 1);
  cairo_stroke(cr_);
}

}  // namespace nopeustesti
