#pragma once

#include <cairo.h>

#include <algorithm>
#include <string>
#include <vector>

#include "compare/comparison_chart.h"

namespace nopeustesti {

// The drawing primitives the chart needs, over one cairo context in pixels.
class ChartPainter {
 public:
  explicit ChartPainter(cairo_t* cr) : cr_(cr) {
    // The same text widths in every format: the layout does not follow a screen's hinting.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr_, options);
    cairo_font_options_destroy(options);
  }

  void colour(ChartColour c) { cairo_set_source_rgb(cr_, c.r / 255.0, c.g / 255.0, c.b / 255.0); }

  void font(double size_px, bool bold = false) {
    cairo_select_font_face(cr_, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr_, size_px);
  }

  double width(const std::string& text) {
    cairo_text_extents_t extents;
    cairo_text_extents(cr_, text.c_str(), &extents);
    return extents.x_advance;
  }

  // Text with its baseline at y, from x, ending at x, or centred on x.
  void text(double x, double y, const std::string& text, ChartColour c) {
    colour(c);
    cairo_move_to(cr_, x, y);
    cairo_show_text(cr_, text.c_str());
  }
  void textEndingAt(double x, double y, const std::string& text, ChartColour c) {
    this->text(x - width(text), y, text, c);
  }
  void textCentredOn(double x, double y, const std::string& text, ChartColour c) {
    this->text(x - width(text) / 2, y, text, c);
  }

  // The longest start of text, by whole characters, that fits in width_px with "…" after it.
  std::string fitted(const std::string& text, double width_px) {
    if (width(text) <= width_px) return text;
    std::size_t end = text.size();
    while (end > 0) {
      // Back to the lead byte of the last character left, which goes with the rest.
      do {
        --end;
      } while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80);
      const std::string cut = text.substr(0, end) + "\u2026";
      if (width(cut) <= width_px) return cut;
    }
    return "\u2026";
  }

  // text whole if it fits in width_px, else its start and its end by whole characters with "…"
  // between them: what tells two labels apart is often at their end (a file's name, a time).
  std::string fittedInMiddle(const std::string& text, double width_px) {
    if (width(text) <= width_px) return text;
    std::vector<std::size_t> starts;  // where each character begins
    for (std::size_t i = 0; i < text.size(); ++i) {
      if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
    }
    for (std::size_t kept = starts.size(); kept-- > 0;) {
      const std::size_t head = (kept + 1) / 2;
      const std::size_t tail = kept - head;
      const std::size_t head_end = head < starts.size() ? starts[head] : text.size();
      const std::size_t tail_start = tail == 0 ? text.size() : starts[starts.size() - tail];
      const std::string cut = text.substr(0, head_end) + "\u2026" + text.substr(tail_start);
      if (width(cut) <= width_px) return cut;
    }
    return "\u2026";
  }

  void rectangle(double x, double y, double w, double h, ChartColour c) {
    colour(c);
    cairo_rectangle(cr_, x, y, w, h);
    cairo_fill(cr_);
  }

  // A rectangle's edge alone, a pixel wide and inside the rectangle.
  void outline(double x, double y, double w, double h, ChartColour c) {
    colour(c);
    cairo_set_line_width(cr_, 1);
    cairo_rectangle(cr_, x + 0.5, y + 0.5, w - 1, h - 1);
    cairo_stroke(cr_);
  }

  void line(double x1, double y1, double x2, double y2, double width_px, ChartColour c,
            bool dashed = false) {
    colour(c);
    cairo_set_line_width(cr_, width_px);
    const double dash = 4;
    cairo_set_dash(cr_, &dash, dashed ? 1 : 0, 0);
    cairo_move_to(cr_, x1, y1);
    cairo_line_to(cr_, x2, y2);
    cairo_stroke(cr_);
    cairo_set_dash(cr_, nullptr, 0, 0);
  }

  // A bar of a difference that is not significant: light, with dark lines across at 45°.
  void hatched(double x, double y, double w, double h) {
    rectangle(x, y, w, h, kNotSignificantBar);
    cairo_save(cr_);
    cairo_rectangle(cr_, x, y, w, h);
    cairo_clip(cr_);
    for (double from = x - h; from < x + w; from += 6) line(from, y + h, from + h, y, 1, kHatch);
    cairo_restore(cr_);
    colour(kHatch);
    cairo_set_line_width(cr_, 1);
    cairo_rectangle(cr_, x + 0.5, y + 0.5, std::max(0.0, w - 1), h - 1);
    cairo_stroke(cr_);
  }

 private:
  cairo_t* cr_;
};

}  // namespace nopeustesti
