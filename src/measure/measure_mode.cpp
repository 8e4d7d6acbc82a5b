#include "measure/measure_mode.h"

#include <csignal>
#include <cstdlib>
#include <new>
#include <optional>
#include <vector>

#include "files/files.h"
#include "files/paths.h"

#include "measure/measure_copies.h"
#include "measure/measure_invocations.h"
#include "measure/measure_steps.h"
#include "measure/progress_line.h"
#include "report/export_file.h"
#include "report/memory_stream.h"
#include "report/termination_signals.h"
#include "run_data/precise_seconds.h"
#include "run_data/record_save.h"
#include "text/cp437.h"
#include "text/messages.h"
#include "text/terminal_text.h"

namespace nopeustesti {

namespace {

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
        request.folder, request.plan,
        [&](const RunProgress& state) { progress.show(runsText(state, request.plan.copies)); },
        stop_requested, readMachineContext(request.system_root));
  }();
  // Only a signal stops the runs before the first counted one: the mode ends as it would.
  if (measurement.counted.empty()) {
    std::fprintf(err, "nopeustesti: %s\n", noCountedRunMessage(termination.signalNoted()).c_str());
    *status = EXIT_FAILURE;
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
  // Only a signal ends them without a failure before the first: the mode ends as it would.
  if (outcome.finished.empty()) {
    std::fprintf(err, "nopeustesti: %s\n", noInvocationMessage(termination.signalNoted()).c_str());
    *status = EXIT_FAILURE;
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

// The measurement, then its report, its exports and its save (measure_steps.h, with the rule
// for a signal). Returns the status, which a noted signal overrides; throws CopiesFailed and
// std::bad_alloc.
int measureReportAndSave(const MeasureRequest& request, const TerminationNoted& termination,
                         std::FILE* out, std::FILE* err) {
  int ended_status = 0;
  const ProgressShown shown = progressShownBy(request, err);
  std::optional<Measurement> measured =
      request.invocations > 0 ? measuredByInvocations(request, termination, err, &ended_status)
                              : measuredHere(request, shown, termination, err, &ended_status);
  if (!measured) return ended_status;
  // A save without a description of its own names the measurement too.
  if (const auto& name = request.description ? request.description : request.save_description) {
    measured->description = utf8FromCp437(*name);
  }
  return reportAndSave(*measured, request, shown, termination, out, err);
}

}  // namespace

int runMeasurement(const MeasureRequest& request, std::FILE* out, std::FILE* err) {
  const TerminationNoted termination;
  try {
    const int status = measureReportAndSave(request, termination, out, err);
    // The rule for a signal, once: whenever it came, the mode ends as the signal would.
    return termination.noted() ? termination.exitStatus() : status;
  } catch (const CopiesFailed& failure) {
    std::fprintf(err, "nopeustesti: %s\n", failure.what());
  } catch (const std::bad_alloc&) {
    std::fprintf(err, "nopeustesti: %s\n", tr("out of memory"));
  }
  return EXIT_FAILURE;
}

}  // namespace nopeustesti
