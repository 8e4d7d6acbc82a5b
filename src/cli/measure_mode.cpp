#include "cli/measure_mode.h"

#include <atomic>
#include <csignal>

#include "cli/export_file.h"
#include "cli/output_formats.h"
#include "cli/progress_line.h"
#include "console/cp437.h"
#include "console/files.h"
#include "console/messages.h"
#include "console/paths.h"
#include "console/terminal_text.h"
#include "run_data/precise_seconds.h"
#include "run_data/record_save.h"

namespace nopeustesti {

namespace {

// Set by the signal handler, read between runs and during a save's wait. A signal can reach
// nothing else, so this one flag is the program's only state outside its state objects. Atomic,
// since the copies of --jobs read it on threads of their own; lock-free, so a handler may set it.
std::atomic<int> interrupted = 0;
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void noteInterrupt(int) {
  interrupted = 1;
}

// SIGINT noted instead of ending the program while this lives; as before afterwards.
class InterruptNoted {
 public:
  InterruptNoted() {
    interrupted = 0;
    struct sigaction noting {};
    noting.sa_handler = noteInterrupt;
    sigemptyset(&noting.sa_mask);
    ::sigaction(SIGINT, &noting, &previous_);
  }
  ~InterruptNoted() { ::sigaction(SIGINT, &previous_, nullptr); }
  InterruptNoted(const InterruptNoted&) = delete;
  InterruptNoted& operator=(const InterruptNoted&) = delete;

  bool noted() const { return interrupted != 0; }

 private:
  struct sigaction previous_ {};
};

// The median run's own times to the monotonic clock's precision, each as a record keeps it.
PhaseTimes preciseTimesOf(const MeasuredRun& run) {
  double seconds[kPhaseCount + 1];
  for (int k = 0; k < kFigureCount; ++k) seconds[k] = run.figureMs(k) / 1000;
  return savedPhaseTimes(seconds);
}

bool toStandardOutput(const MeasureExport& one) {
  return one.path == "-";
}

}  // namespace

int runMeasurement(const MeasureRequest& request, std::FILE* out, std::FILE* err) {
  const InterruptNoted interrupt;
  Measurement measurement = [&] {
    ProgressLine progress(err);
    return measure(
        request.directory, request.plan,
        [&](int done, int planned) { progress.update(done, planned); },
        [&] { return interrupt.noted(); }, readMachineContext(request.system_root));
  }();
  if (measurement.counted.empty()) {
    std::fprintf(err, "nopeustesti: %s\n", tr("cut short by Ctrl-C before any counted run"));
    return kExitInterrupted;
  }
  if (request.save_description) measurement.description = utf8FromCp437(*request.save_description);

  // Standard output carries the report, or the exports that ask for it instead.
  bool report_taken = false;
  for (const MeasureExport& one : request.exports) {
    if (!toStandardOutput(one)) continue;
    writeMeasurementReport(one.format, measurement, out);
    report_taken = true;
  }
  if (!report_taken) writeMeasurementReport(request.format, measurement, out);
  // Shown before the exports and the save, which may wait a while for other machines' saves.
  std::fflush(out);
  if (measurement.cut_short) return kExitInterrupted;

  int status = 0;
  for (const MeasureExport& one : request.exports) {
    if (toStandardOutput(one)) continue;
    std::string why;
    if (!writeFileWhole(
            one.path,
            [&](std::FILE* file) { writeMeasurementReport(one.format, measurement, file); },
            &why)) {
      std::fprintf(err, "nopeustesti: %s\n",
                   formatted(tr("cannot write %s: %s"), withControlBytesEscaped(one.path).c_str(),
                             why.c_str())
                       .c_str());
      status = 1;
    }
  }
  if (!request.save_description) return status;

  FileChannels files(request.directory);
  files.replacementSettings().lock_wait = request.lock_wait;
  files.replacementSettings().wait_abandoned = [&] { return interrupt.noted(); };
  const SaveReport report =
      saveRecord(files, {*request.save_description, preciseTimesOf(measurement.medianRun())});
  tellAboutSave(report, request.directory, request.shown_folder, err);
  if (!report.saved) return interrupt.noted() ? kExitInterrupted : 1;
  std::fprintf(
      err, "nopeustesti: %s\n",
      formatted(tr("the result was saved into %s"),
                withControlBytesEscaped(joinedPath(request.shown_folder, kResultsFileName)).c_str())
          .c_str());
  return status;
}

}  // namespace nopeustesti
