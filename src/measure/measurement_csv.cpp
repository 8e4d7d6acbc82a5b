#include <string>
#include <vector>

#include "measure/measurement_reports.h"

namespace nopeustesti {

namespace {

// The rows of one copy's counted runs; copy 0 is the single copy, and without copies the column
// is left out, so that such a file reads as before.
void writeRows(const std::vector<MeasuredRun>& runs, const std::string& copy_column,
               std::FILE* out) {
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const MeasuredRun& run = runs[i];
    std::fprintf(out, "%s%zu,%.6f,%.6f,%.6f,%.6f,%.6f\n", copy_column.c_str(), i + 1,
                 run.phaseMs(1), run.phaseMs(2), run.phaseMs(3), run.phaseMs(4), run.totalMs());
  }
}

}  // namespace

void writeMeasurementCsv(const Measurement& measurement, std::FILE* out) {
  if (!measurement.copies) {
    std::fputs("run,phase1_ms,phase2_ms,phase3_ms,phase4_ms,total_ms\n", out);
    writeRows(measurement.counted, "", out);
    return;
  }
  std::fputs("copy,run,phase1_ms,phase2_ms,phase3_ms,phase4_ms,total_ms\n", out);
  writeRows(measurement.counted, "0,", out);
  const std::vector<std::vector<MeasuredRun>>& copies = measurement.copies->counted;
  for (std::size_t copy = 0; copy < copies.size(); ++copy) {
    writeRows(copies[copy], std::to_string(copy + 1) + ",", out);
  }
}

}  // namespace nopeustesti
