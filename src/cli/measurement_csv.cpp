/*
 * Writes a heading and one row for each counted run, numbered from 1 in running order; six
 * decimals of a millisecond keep the clock's single nanoseconds.
 */
#include "cli/measurement_reports.h"

namespace nopeustesti {

void writeMeasurementCsv(const Measurement& measurement, std::FILE* out) {
  std::fputs("run,phase1_ms,phase2_ms,phase3_ms,phase4_ms,total_ms\n", out);
  for (std::size_t i = 0; i < measurement.counted.size(); ++i) {
    const MeasuredRun& run = measurement.counted[i];
    std::fprintf(out, "%zu,%.6f,%.6f,%.6f,%.6f,%.6f\n", i + 1, run.phaseMs(1), run.phaseMs(2),
                 run.phaseMs(3), run.phaseMs(4), run.totalMs());
  }
}

}  // namespace nopeustesti
