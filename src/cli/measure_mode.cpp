#include "cli/measure_mode.h"

#include "cli/measurement.h"
#include "cli/output_formats.h"
#include "cli/progress_line.h"
#include "console/files.h"
#include "run_data/record_save.h"

namespace nopeustesti {

int runMeasurement(const MeasureRequest& request, std::FILE* out, std::FILE* err) {
  const Measurement measurement = [&] {
    ProgressLine progress(err);
    return measure(request.directory, request.runs,
                   [&](int done, int planned) { progress.update(done, planned); });
  }();
  writeMeasurementReport(request.format, measurement, out);
  // Shown before the save, which may wait a while for other machines' saves.
  std::fflush(out);
  if (!request.save_description) return 0;

  FileChannels files(request.directory);
  files.replacementSettings().lock_wait = request.lock_wait;
  const SaveReport report =
      saveRecord(files, {*request.save_description, measurement.medianRun().classic});
  tellAboutSave(report, request.directory, request.shown_folder, err);
  return report.saved ? 0 : 1;
}

}  // namespace nopeustesti
