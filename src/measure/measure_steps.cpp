#include "measure/measure_steps.h"

#include <cstdlib>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "files/files.h"
#include "files/paths.h"
#include "measure/measure_copies.h"
#include "measure/measurement_reports.h"
#include "report/export_file.h"
#include "report/memory_stream.h"
#include "run_data/precise_seconds.h"
#include "run_data/record_save.h"
#include "text/messages.h"
#include "text/terminal_text.h"

namespace nopeustesti {

namespace {

// The median run's own times to the monotonic clock's precision, each as a record keeps it.
PhaseTimes preciseTimesOf(const MeasuredRun& run) {
  double seconds[kPhaseCount + 1];
  for (int k = 0; k < kFigureCount; ++k) seconds[k] = run.figureMs(k) / 1000;
  return savedPhaseTimes(seconds);
}

bool toStandardOutput(const ExportRequest& one) {
  return one.path == "-";
}

// The report in that format, made whole before any of it is written: memory that runs out then
// shows before anything is printed, and leaves no export half-written. Throws std::bad_alloc.
std::string reportIn(OutputFormat format, const Measurement& measurement) {
  MemoryStream report;
  if (report.stream() == nullptr) throw std::bad_alloc();
  writeMeasurementReport(format, measurement, report.stream());
  std::string text;
  int error = 0;
  if (!report.take(&text, &error)) throw std::bad_alloc();
  return text;
}

void writeText(const std::string& text, std::FILE* out) {
  std::fwrite(text.data(), 1, text.size(), out);
}

// What a step does once a signal is noted.
enum class AfterSignal {
  NotStarted,
  Started,                        // it keeps what was measured
  StartedForInvocationsCutShort,  // for invocations cut short by the signal, whole each
};

struct Step {
  std::function<void()> run;
  AfterSignal after_signal = AfterSignal::NotStarted;
  bool measures = false;  // not started, it leaves the measurement cut short
};

class Steps {
 public:
  Steps(Measurement& measurement, const MeasureRequest& request, ProgressShown shown,
        const TerminationNoted& termination, std::FILE* out, std::FILE* err)
      : measurement_(measurement),
        request_(request),
        shown_(shown),
        termination_(termination),
        out_(out),
        err_(err) {}

  int run() {
    for (const Step& step : steps()) {
      if (termination_.noted() && !startsAfterSignal(step.after_signal)) {
        if (step.measures) measurement_.cut_short = true;
        continue;
      }
      step.run();
    }
    return saved_.has_value() && !*saved_ ? 1 : status_;
  }

 private:
  // The rule's exceptions.
  bool startsAfterSignal(AfterSignal after_signal) const {
    switch (after_signal) {
      case AfterSignal::NotStarted:
        return false;
      case AfterSignal::Started:
        return true;
      case AfterSignal::StartedForInvocationsCutShort:
        return !measurement_.invocations.empty() && measurement_.cut_short;
    }
    return false;
  }

  // The steps this measurement takes, in order.
  std::vector<Step> steps() {
    std::vector<Step> steps;
    const bool copies = request_.plan.copies > 0 && !measurement_.cut_short;
    if (copies && request_.save_description) steps.push_back({[this] { save(); }});
    if (copies) steps.push_back({[this] { measureCopies(); }, AfterSignal::NotStarted, true});
    steps.push_back({[this] { report(); }, AfterSignal::Started});
    for (const ExportRequest& one : request_.exports) {
      if (toStandardOutput(one)) continue;
      steps.push_back(
          {[this, &one] { writeExport(one); }, AfterSignal::StartedForInvocationsCutShort});
    }
    if (!copies && request_.save_description) steps.push_back({[this] { save(); }});
    return steps;
  }

  void measureCopies() {
    ProgressLine progress(err_, shown_);
    measureCopiesInto(
        &measurement_, request_.folder, request_.plan,
        [&](const CopiesProgress& state) { progress.show(copiesText(state)); },
        [this] { return termination_.noted(); });
  }

  // Standard output carries the report, or the exports that ask for it instead; shown before
  // the exports and a save still to come, which may wait a while for other machines' saves.
  void report() {
    if (measurement_.cut_short) measurement_.cut_short_by = termination_.signalNoted();
    bool report_taken = false;
    for (const ExportRequest& one : request_.exports) {
      if (!toStandardOutput(one)) continue;
      writeText(reportIn(one.format, measurement_), out_);
      report_taken = true;
    }
    if (!report_taken) writeText(reportIn(request_.format, measurement_), out_);
    std::fflush(out_);
  }

  // An export, whole or not at all, even when a signal comes while it is written.
  void writeExport(const ExportRequest& one) {
    const std::string report = reportIn(one.format, measurement_);
    const Result<void> written =
        writeFileWhole(one.path, [&](std::FILE* file) { writeText(report, file); });
    if (!written) {
      std::fprintf(err_, "nopeustesti: %s\n",
                   formatted(tr("cannot write %s: %s"), withControlBytesEscaped(one.path).c_str(),
                             written.message().c_str())
                       .c_str());
      status_ = written.exitStatus();
    }
  }

  // Saves the median run's record and says on err how that went. A noted signal ends a wait for
  // another save, with nothing saved; a save under way is finished.
  void save() {
    FileChannels files(request_.folder);
    files.replacementSettings().lock_wait = request_.lock_wait;
    files.replacementSettings().wait_abandoned = [this] { return termination_.noted(); };
    const SaveReport report =
        saveRecord(files, {*request_.save_description, preciseTimesOf(measurement_.medianRun())});
    tellAboutSave(report, request_.folder, request_.shown_folder, err_);
    saved_ = report.saved;
    if (!report.saved) return;
    std::fprintf(
        err_, "nopeustesti: %s\n",
        formatted(
            tr("the result was saved into %s"),
            withControlBytesEscaped(joinedPath(request_.shown_folder, kResultsFileName)).c_str())
            .c_str());
  }

  Measurement& measurement_;
  const MeasureRequest& request_;
  ProgressShown shown_;
  const TerminationNoted& termination_;
  std::FILE* out_;
  std::FILE* err_;
  int status_ = 0;
  std::optional<bool> saved_;  // once the save was made: whether the record is in the file
};

}  // namespace

int reportAndSave(Measurement& measurement, const MeasureRequest& request, ProgressShown shown,
                  const TerminationNoted& termination, std::FILE* out, std::FILE* err) {
  return Steps(measurement, request, shown, termination, out, err).run();
}

}  // namespace nopeustesti
