/*
 * Prints the measurement as a Finnish report for people: a table of the figures, then the median
 * run's classic times, the machine's context and the warnings. The warm-up row, the load average
 * and the warnings appear when there is something to show.
 */
#include <string>

#include "cli/measurement_reports.h"
#include "console/number_format.h"

namespace nopeustesti {

namespace {

// Copies the number into a string of its own, so that the caller can take a terminated c_str from
// it.
std::string classicText(float seconds) {
  return std::string(defaultNumberForm(seconds).withoutBlanks());
}

}  // namespace

void writeMeasurementText(const Measurement& measurement, std::FILE* out) {
  const MachineContext& context = measurement.context;
  std::fprintf(out, "nopeustesti %s: %zu ajoa%s, ajat millisekunteina\n\n", context.version.c_str(),
               measurement.counted.size(),
               measurement.warmup ? " (ja yksi l\u00e4mmittelyajo, jota ei laskettu)" : "");
  // The last heading is 9 wide to match the rows below, where 7 places for the number are followed
  // by a blank and the percent sign.
  std::fprintf(out, "%-26s %12s %12s %12s %9s\n", "", "mediaani", "pienin", "suurin", "hajonta");
  for (int k = 0; k < kFigureCount; ++k) {
    const Summary& summary = measurement.summaries[k];
    std::fprintf(out, "%-26s %12.3f %12.3f %12.3f %7.2f %%\n", nameOfFigure(k).c_str(),
                 summary.median, summary.minimum, summary.maximum, summary.spread_percent);
  }
  if (measurement.warmup) {
    // 27 bytes, 26 characters: the printf width counts bytes.
    std::fprintf(out, "%-27s %12.3f\n", "L\u00e4mmittelyajo, koko testi",
                 measurement.warmup->totalMs());
  }
  const PhaseTimes& classic = measurement.medianRun().classic;
  // The temporary strings live until the end of this full statement, so their c_str pointers hold
  // during the call.
  std::fprintf(out, "\nTulosn\u00e4yt\u00f6n ajat (mediaaniajo): %s %s %s %s, koko testi %s\n",
               classicText(classic.phase1()).c_str(), classicText(classic.phase2()).c_str(),
               classicText(classic.phase3()).c_str(), classicText(classic.phase4()).c_str(),
               classicText(classic.total()).c_str());
  std::fprintf(out, "\nSuoritin: %s (%d kpl)\n",
               context.processor.empty() ? "tuntematon" : context.processor.c_str(),
               context.processors);
  std::fprintf(out, "K\u00e4ytt\u00f6j\u00e4rjestelm\u00e4: %s\n", context.kernel.c_str());
  std::fprintf(out, "Ohjelma: %s, k\u00e4\u00e4nn\u00f6s %s\n", context.version.c_str(),
               context.build_type.c_str());
  // A negative value stands for an unknown load, and its line is left out.
  if (context.load_average >= 0) {
    std::fprintf(out, "Kuormitus alussa: %.2f\n", context.load_average);
  }
  for (const std::string& warning : measurement.warnings) {
    std::fprintf(out, "Varoitus: %s\n", warning.c_str());
  }
}

}  // namespace nopeustesti
