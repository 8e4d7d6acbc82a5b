/*
 * Supplies the font step as an empty call, with nothing to register.
 */
#include "compare/cairo_chart_fonts.h"

namespace nopeustesti {

void makeChartFontsAvailable() {}

}  // namespace nopeustesti
