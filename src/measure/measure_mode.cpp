#include "measure/measure_mode.h"

#include <csignal>
#include <cstdlib>
#include <new>
#include <optional>
#include <vector>

#include "console/cp437.h"
#include "console/files.h"
#include "console/messages.h"
#include "console/paths.h"
#include "console/terminal_text.h"
#include "measure/measure_copies.h"
#include "measure/measure_invocations.h"
#include "measure/measurement_reports.h"
#include "measure/progress_line.h"
#include "report/export_file.h"
#include "report/memory_stream.h"
#include "report/termination_signals.h"
#include "run_data/precise_seconds.h"
#include "run_data/record_save.h"

namespace nopeustesti {

namespace {

// The median run's own times to the monotonic clock's precision, each as a record keeps it.
PhaseTimes preciseTimesOf(const MeasuredRun& run) {
  double seconds[kPhaseCount + 1];
  for (int k = 0; k < kFigureCount; ++k) seconds[k] = run.figureMs(k) / 1000;
  return savedPhaseTimes(seconds);
}

bool toStandardOutput(const MeasureExport& one) {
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

// Saves the median run's record and says on err how that went; whether it was saved. A noted
// signal ends a wait for another save, with nothing saved; a save under way is finished.
bool savedMedianRun(const MeasureRequest& request, const Measurement& measurement,
                    const TerminationNoted& termination, std::FILE* err) {
  FileChannels files(request.directory);
  files.replacementSettings().lock_wait = request.lock_wait;
  files.replacementSettings().wait_abandoned = [&] { return termination.noted(); };
  const SaveReport report =
      saveRecord(files, {*request.save_description, preciseTimesOf(measurement.medianRun())});
  tellAboutSave(report, request.directory, request.shown_folder, err);
  if (!report.saved) return false;
  std::fprintf(
      err, "nopeustesti: %s\n",
      formatted(tr("the result was saved into %s"),
                withControlBytesEscaped(joinedPath(request.shown_folder, kResultsFileName)).c_str())
          .c_str());
  return true;
}

std::string noCountedRunMessage(int signal) {
  if (signal == SIGINT) return tr("cut short by Ctrl-C before any counted run");
  return formatted(tr("cut short by %s before any counted run"), nameOfSignal(signal).c_str());
}

std::string noInvocationMessage(int signal) {
  if (signal == SIGINT) return tr("cut short by Ctrl-C before any invocation finished");
  return formatted(tr("cut short by %s before any invocation finished"),
                   nameOfSignal(signal).c_str());
}

// What makes one invocation: the same plan, its measurement as JSON on standard output, no
// save and no export of its own. The results folder is already the current directory.
std::vector<std::string> invocationArguments(const MeasurePlan& plan) {
  std::vector<std::string> arguments{"--measure", "--json",
                                     "--warmup=" + std::to_string(plan.warmup_runs)};
  if (plan.counted_runs > 0) arguments.push_back("--runs=" + std::to_string(plan.counted_runs));
  return arguments;
}

// Whether this process draws its progress line: not as one of the invocations of another, which
// draws the line of them all. A variable of another form than the one the measurement writes
// came from elsewhere: it is told, escaped, and otherwise ignored.
ProgressShown progressShownBy(const MeasureRequest& request, std::FILE* err) {
  if (!request.invocation_label.empty()) {
    if (invocationNumberFrom(request.invocation_label)) return ProgressShown::Never;
    std::fprintf(
        err, "nopeustesti: %s\n",
        formatted(tr("%s=%s is not an invocation's number N/K; ignored"), kInvocationVariable,
                  withControlBytesEscaped(request.invocation_label).c_str())
            .c_str());
  }
  return isTerminal(err) ? ProgressShown::OnTerminal : ProgressShown::Never;
}

// The measurement of this process alone, or nothing with the status to end with.
std::optional<Measurement> measuredHere(const MeasureRequest& request, ProgressShown shown,
                                        const TerminationNoted& termination, std::FILE* err,
                                        int* status) {
  const auto stop_requested = [&] { return termination.noted(); };
  Measurement measurement = [&] {
    ProgressLine progress(err, shown);
    return measure(
        request.directory, request.plan,
        [&](const RunProgress& state) { progress.show(runsText(state, request.plan.copies)); },
        stop_requested, readMachineContext(request.system_root));
  }();
  if (measurement.counted.empty()) {
    std::fprintf(err, "nopeustesti: %s\n", noCountedRunMessage(termination.signalNoted()).c_str());
    *status = termination.exitStatus();
    return std::nullopt;
  }
  return measurement;
}

// The measurement of the request's invocations together, or nothing with the status to end with.
std::optional<Measurement> measuredByInvocations(const MeasureRequest& request,
                                                 const TerminationNoted& termination,
                                                 std::FILE* err, int* status) {
  const auto started = std::chrono::steady_clock::now();
  MachineContext context = readMachineContext(request.system_root);
  const std::string timestamp = utcTimestampNow();
  InvocationsPlan plan;
  plan.count = request.invocations;
  plan.pause = request.pause;
  plan.arguments = invocationArguments(request.plan);
  InvocationsOutcome outcome = [&] {
    ProgressLine progress(err);
    plan.progress = [&](const InvocationsProgress& state) {
      progress.show(invocationsText(state));
    };
    return measureInvocations(plan, termination);
  }();
  if (!outcome.failure.empty()) {
    std::fprintf(err, "nopeustesti: %s\n", outcome.failure.c_str());
    *status = EXIT_FAILURE;
    return std::nullopt;
  }
  if (outcome.finished.empty()) {
    std::fprintf(err, "nopeustesti: %s\n", noInvocationMessage(termination.signalNoted()).c_str());
    *status = termination.exitStatus();
    return std::nullopt;
  }
  Measurement measurement =
      measurementOfInvocations(std::move(context), std::move(outcome.finished));
  measurement.timestamp = timestamp;
  measurement.cut_short = outcome.cut_short;
  measurement.duration_s =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  return measurement;
}

// The measurement, then its report, its exports and its save; with copies, the save comes
// between the single copy and the copies. A noted signal lets the step under way finish and
// starts no further one. Returns the exit status; throws CopiesFailed and std::bad_alloc.
int measureReportAndSave(const MeasureRequest& request, const TerminationNoted& termination,
                         std::FILE* out, std::FILE* err) {
  const auto stop_requested = [&] { return termination.noted(); };
  int ended_status = 0;
  const ProgressShown shown = progressShownBy(request, err);
  std::optional<Measurement> measured =
      request.invocations > 0 ? measuredByInvocations(request, termination, err, &ended_status)
                              : measuredHere(request, shown, termination, err, &ended_status);
  if (!measured) return ended_status;
  Measurement& measurement = *measured;
  // A save without a description of its own names the measurement too.
  if (const auto& name = request.description ? request.description : request.save_description) {
    measurement.description = utf8FromCp437(*name);
  }

  std::optional<bool> saved;  // once the save was made: whether the record is in the file
  if (request.plan.copies > 0 && !measurement.cut_short) {
    // Saved before the copies start, so that a machine without the threads or the memory for
    // them keeps the single copy's record.
    if (request.save_description) saved = savedMedianRun(request, measurement, termination, err);
    if (termination.noted()) {
      measurement.cut_short = true;  // the copies never ran
    } else {
      ProgressLine progress(err, shown);
      measureCopiesInto(
          &measurement, request.directory, request.plan,
          [&](const CopiesProgress& state) { progress.show(copiesText(state)); }, stop_requested);
    }
  }
  if (measurement.cut_short) measurement.cut_short_by = termination.signalNoted();
  // The invocations finished before a signal are worth keeping in the exports too: each is a
  // whole measurement of its own. The save is not made, as for runs cut short.
  const bool invocations_cut_short = !measurement.invocations.empty() && measurement.cut_short;

  // Standard output carries the report, or the exports that ask for it instead.
  bool report_taken = false;
  for (const MeasureExport& one : request.exports) {
    if (!toStandardOutput(one)) continue;
    writeText(reportIn(one.format, measurement), out);
    report_taken = true;
  }
  if (!report_taken) writeText(reportIn(request.format, measurement), out);
  // Shown before the exports and a save still to come, which may wait a while for other
  // machines' saves.
  std::fflush(out);
  if (termination.noted() && !invocations_cut_short) return termination.exitStatus();

  int status = 0;
  for (const MeasureExport& one : request.exports) {
    if (toStandardOutput(one)) continue;
    const std::string report = reportIn(one.format, measurement);
    std::string why;
    if (!writeFileWhole(
            one.path, [&](std::FILE* file) { writeText(report, file); }, &why)) {
      std::fprintf(err, "nopeustesti: %s\n",
                   formatted(tr("cannot write %s: %s"), withControlBytesEscaped(one.path).c_str(),
                             why.c_str())
                       .c_str());
      status = 1;
    }
    // A signal while it was written: it is whole or gone, and the others are not begun.
    if (termination.noted() && !invocations_cut_short) return termination.exitStatus();
  }
  if (invocations_cut_short) return termination.exitStatus();
  if (request.save_description && !saved.has_value()) {
    saved = savedMedianRun(request, measurement, termination, err);
  }
  if (termination.noted()) return termination.exitStatus();
  return saved.has_value() && !*saved ? 1 : status;
}

}  // namespace

int runMeasurement(const MeasureRequest& request, std::FILE* out, std::FILE* err) {
  const TerminationNoted termination;
  try {
    const int status = measureReportAndSave(request, termination, out, err);
    // A signal that came after the mode last looked still ends it as the signal would.
    return termination.noted() ? termination.exitStatus() : status;
  } catch (const CopiesFailed& failure) {
    std::fprintf(err, "nopeustesti: %s\n", failure.what());
  } catch (const std::bad_alloc&) {
    std::fprintf(err, "nopeustesti: %s\n", tr("out of memory"));
  }
  return EXIT_FAILURE;
}

}  // namespace nopeustesti
