/*
 * Builds an SVG document by appending to one string as the drawing calls arrive, so later shapes
 * lie over earlier ones. The constructor writes the head and the hatch pattern, and finished()
 * closes what is still open and hands the string over. Two pieces of state let neighbouring calls
 * share markup: an open group for texts of one font, and a path whose d attribute is still being
 * written. Whatever adds an element must call endPath() first, or its tag would land inside that
 * attribute. Shapes may sit in an open font group, as its attributes affect text alone.
 */
#include "compare/svg_chart_painter.h"

#include <algorithm>
#include <cstdio>

#include "compare/svg_text.h"

namespace nopeustesti {

namespace {

// "#rrggbb", in a buffer of 8.
void hexOf(ChartColour c, char (&out)[8]) {
  // Seven characters and the terminating null fill the buffer. Taking the array by reference keeps
  // sizeof at 8; a plain pointer parameter would give the size of a pointer.
  std::snprintf(out, sizeof out, "#%02x%02x%02x", c.r, c.g, c.b);
}

constexpr ChartColour kDocumentInk{0x1A, 0x1A, 0x1A};  // the texts' colour unless told

}  // namespace

SvgChartPainter::SvgChartPainter(const TextMetrics& metrics, int width_px, int height_px,
                                 const std::string& title, const std::string& description)
    : metrics_(metrics) {
  char ink[8];
  char hatch[8];
  char fill[8];
  hexOf(kDocumentInk, ink);
  hexOf(kHatch, hatch);
  hexOf(kNotSignificantBar, fill);
  // Spaces kept as the labels have them: a label's double blank stays two.
  svg_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"";
  svg_ += " width=\"" + std::to_string(width_px) + "px\" height=\"" + std::to_string(height_px) +
          "px\" viewBox=\"0 0 " + std::to_string(width_px) + ' ' + std::to_string(height_px) +
          "\" font-family=\"'DejaVu Sans', Verdana, Arial, sans-serif\" xml:space=\"preserve\""
          " fill=\"" +
          ink + "\">\n<title>";
  appendXmlText(svg_, title);
  svg_ += "</title>\n<desc>";
  appendXmlText(svg_, description);
  // One tile of the hatch: a line from its bottom left to its top right, and the corners of
  // the lines of the tiles beside it, 6 pixels apart across.
  svg_ +=
      "</desc>\n<defs><pattern id=\"hatch\" width=\"6\" height=\"6\" "
      "patternUnits=\"userSpaceOnUse\"><rect width=\"6\" height=\"6\" fill=\"";
  svg_ += fill;
  svg_ += "\"/><path d=\"M0 6L6 0M-1 1L1-1M5 7L7 5\" fill=\"none\" stroke=\"";
  svg_ += hatch;
  svg_ += "\"/></pattern></defs>\n";
}

// Writes nothing yet: the font is kept for the texts and width measurements that follow, and a
// group is opened when a text needs it.
void SvgChartPainter::font(double size_px, bool bold) {
  font_ = {size_px, bold};
}

double SvgChartPainter::width(const std::string& text) {
  return metrics_.width(text, font_.size_px, font_.bold);
}

void SvgChartPainter::text(double x, double y, const std::string& text, ChartColour c) {
  anchoredText(x, y, text, c, nullptr);
}

void SvgChartPainter::textEndingAt(double x, double y, const std::string& text, ChartColour c) {
  anchoredText(x, y, text, c, "end");
}

void SvgChartPainter::textCentredOn(double x, double y, const std::string& text, ChartColour c) {
  anchoredText(x, y, text, c, "middle");
}

void SvgChartPainter::anchoredText(double x, double y, const std::string& text, ChartColour c,
                                   const char* anchor) {
  endPath();
  // The texts of one font in a group that names it once.
  if (!in_font_group_ || group_font_ != font_) {
    // Groups don't nest: the old one is closed before the next opens, so finished() has at most
    // one to close.
    if (in_font_group_) svg_ += "</g>\n";
    svg_ += "<g font-size=\"";
    appendSvgNumber(svg_, font_.size_px);
    svg_ += font_.bold ? "\" font-weight=\"bold\">\n" : "\">\n";
    in_font_group_ = true;
    group_font_ = font_;
  }
  svg_ += "<text";
  number("x", x);
  number("y", y);
  if (anchor) {
    svg_ += " text-anchor=\"";
    svg_ += anchor;
    svg_ += '"';
  }
  // The root element's fill is this same ink and texts inherit it, so only another colour is
  // spelled out. Both places must keep using the one constant.
  if (c != kDocumentInk) {
    char fill[8];
    hexOf(c, fill);
    svg_ += " fill=\"";
    svg_ += fill;
    svg_ += '"';
  }
  svg_ += '>';
  appendXmlText(svg_, text);
  svg_ += "</text>\n";
}

void SvgChartPainter::number(const char* attribute, double value) {
  svg_ += ' ';
  svg_ += attribute;
  svg_ += "=\"";
  appendSvgNumber(svg_, value);
  svg_ += '"';
}

void SvgChartPainter::rect(double x, double y, double w, double h, const char* fill,
                           const char* stroke) {
  endPath();
  svg_ += "<rect";
  number("x", x);
  number("y", y);
  // SVG does not allow negative sizes, and outline() and hatched() take 1 off theirs: a bar 0.4
  // wide arrives here as -0.6 and is written as 0.
  number("width", std::max(0.0, w));
  number("height", std::max(0.0, h));
  svg_ += " fill=\"";
  svg_ += fill;
  svg_ += '"';
  if (stroke) {
    svg_ += " stroke=\"";
    svg_ += stroke;
    svg_ += '"';
  }
  svg_ += "/>\n";
}

void SvgChartPainter::rectangle(double x, double y, double w, double h, ChartColour c) {
  char fill[8];
  hexOf(c, fill);
  rect(x, y, w, h, fill, nullptr);
}

void SvgChartPainter::outline(double x, double y, double w, double h, ChartColour c) {
  char stroke[8];
  hexOf(c, stroke);
  // A stroke one pixel wide is centred on its edge, so the edge moves in by half a pixel to stay
  // inside the rectangle. For x = 10 and w = 20 the edges lie at 10.5 and 29.5, and the stroke
  // covers exactly 10 to 30.
  rect(x + 0.5, y + 0.5, w - 1, h - 1, "none", stroke);
}

void SvgChartPainter::hatched(double x, double y, double w, double h) {
  // The fill reaches to the middle of the edge, which covers the rest: the whole rectangle, as
  // a fill under an edge drawn inside it.
  char stroke[8];
  hexOf(kHatch, stroke);
  rect(x + 0.5, y + 0.5, w - 1, h - 1, "url(#hatch)", stroke);
}

void SvgChartPainter::line(double x1, double y1, double x2, double y2, double width_px,
                           ChartColour c, bool dashed) {
  const Stroke stroke{c, width_px, dashed};
  if (!in_path_ || path_stroke_ != stroke) {
    endPath();
    char colour[8];
    hexOf(c, colour);
    svg_ += "<path fill=\"none\" stroke=\"";
    svg_ += colour;
    svg_ += '"';
    // A width of 1 is SVG's default and is left out.
    if (width_px != 1) number("stroke-width", width_px);
    if (dashed) svg_ += " stroke-dasharray=\"4\"";
    svg_ += " d=\"";
    in_path_ = true;
    path_stroke_ = stroke;
  }
  // Each line begins with its own move, so lines sharing a path stay separate and are not joined
  // end to start.
  svg_ += 'M';
  appendSvgNumber(svg_, x1);
  svg_ += ' ';
  appendSvgNumber(svg_, y1);
  // H and V are just shorter spellings, so exact comparison will do: a line that misses by a
  // rounding error goes out as L and looks the same. From (10, 5) to (40, 5) gives M10 5H40.
  if (y1 == y2) {
    svg_ += 'H';
    appendSvgNumber(svg_, x2);
  } else if (x1 == x2) {
    svg_ += 'V';
    appendSvgNumber(svg_, y2);
  } else {
    svg_ += 'L';
    appendSvgNumber(svg_, x2);
    svg_ += ' ';
    appendSvgNumber(svg_, y2);
  }
}

void SvgChartPainter::endPath() {
  if (!in_path_) return;
  svg_ += "\"/>\n";
  in_path_ = false;
}

std::string SvgChartPainter::finished() {
  // The path goes first because it may have been opened inside the font group, and elements must
  // close in reverse order.
  endPath();
  if (in_font_group_) svg_ += "</g>\n";
  in_font_group_ = false;
  svg_ += "</svg>\n";
  return std::move(svg_);
}

}  // namespace nopeustesti
