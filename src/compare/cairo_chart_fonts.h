#pragma once

namespace nopeustesti {

// Makes the fonts the chart names reachable by cairo before it draws. Linux finds DejaVu Sans
// through fontconfig; Windows has no DejaVu, so there the fonts shipped in the fonts folder
// beside the program are registered for this process alone, installing nothing.
void makeChartFontsAvailable();

}  // namespace nopeustesti
