/*
 * Runs a drawing callback against a cairo surface and returns the finished PNG or PDF as bytes in
 * a string. Both formats share drawOnSurface, which gives the callback a painter working in
 * pixels, and both collect their output through appendTo. Cairo keeps failures as a status on its
 * objects instead of throwing, so check turns that status into an exception at the points where it
 * matters.
 */
#include "compare/cairo_chart.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <memory>
#include <stdexcept>

#include "compare/cairo_chart_fonts.h"
#include "compare/cairo_chart_painter.h"

namespace nopeustesti {

namespace {

cairo_status_t appendTo(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
using Context = std::unique_ptr<cairo_t, decltype(&cairo_destroy)>;

void check(cairo_status_t status) {
  if (status != CAIRO_STATUS_SUCCESS) throw std::runtime_error(cairo_status_to_string(status));
}

// Draws on the surface, scaled from pixels to its units, and finishes it.
void drawOnSurface(cairo_surface_t* surface, double scale,
                   const std::function<void(ChartPainter&)>& draw) {
  // A failed cairo create call returns a surface in an error state, not null, so this catches it
  // for both formats.
  check(cairo_surface_status(surface));
  const Context cr(cairo_create(surface), cairo_destroy);
  cairo_scale(cr.get(), scale, scale);
  CairoChartPainter painter(cr.get());
  draw(painter);
  // A context keeps its first error, so one check here covers every call the callback made.
  check(cairo_status(cr.get()));
  cairo_surface_flush(surface);
}

}  // namespace

std::string drawWithCairo(ChartFormat format, int width_px, int height_px,
                          const std::string& pdf_title,
                          const std::function<void(ChartPainter&)>& draw) {
  makeChartFontsAvailable();
  // Declared before the surfaces because cairo writes into it through appendTo until the surface
  // is finished.
  std::string bytes;
  if (format == ChartFormat::Pdf) {
    // 96 pixels to the inch, as a browser shows the SVG.
    constexpr double kPointsPerPixel = 0.75;
    const Surface surface(
        cairo_pdf_surface_create_for_stream(appendTo, &bytes, width_px * kPointsPerPixel,
                                            height_px * kPointsPerPixel),
        cairo_surface_destroy);
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE, pdf_title.c_str());
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "nopeustesti");
    drawOnSurface(surface.get(), kPointsPerPixel, draw);
    // Finishing writes the rest of the PDF into bytes; left to the surface's destructor, that
    // would come after the return value is made.
    cairo_surface_finish(surface.get());
    check(cairo_surface_status(surface.get()));
    return bytes;
  }
  const Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width_px, height_px),
                        cairo_surface_destroy);
  drawOnSurface(surface.get(), 1, draw);
  check(cairo_surface_write_to_png_stream(surface.get(), appendTo, &bytes));
  return bytes;
}

}  // namespace nopeustesti
