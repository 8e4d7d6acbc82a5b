#include "compare/compare_mode.h"

#include <ctime>
#include <new>
#include <stdexcept>

#include "compare/chart_groups.h"
#include "compare/chart_layout.h"
#include "compare/comparison_chart.h"
#include "compare/comparison_inputs.h"
#include "compare/comparison_reports.h"
#include "compare/comparison_warnings.h"
#include "compare/gathered_entries.h"
#include "compare/slowdown_gate.h"
#include "report/export_reader.h"
#include "report/whole_text.h"

#include "report/export_file.h"
#include "report/export_reader.h"
#include "report/termination_signals.h"
#include "text/messages.h"
#include "text/terminal_text.h"

#include "report/whole_text.h"

namespace nopeustesti {

namespace {

// The message whole, whatever bytes it holds.
int tell(std::FILE* err, const std::string& message, int status) {
  std::fputs("nopeustesti: ", err);
  std::fwrite(message.data(), 1, message.size(), err);
  std::fputc('\n', err);
  return status;
}

// Why the files give fewer than two exports, and how to give two, as a usage error: a file
// named twice, or one export alone.
int tellTooFewExports(std::FILE* err, std::size_t exports,
                      const std::vector<std::string>& named_again) {
  std::string message;
  if (!named_again.empty()) {
    message = formattedWhole(tr("%s is named twice, and a file is compared once: a comparison "
                                "needs at least two exports; name another machine's export (or "
                                "a folder of exports) beside it"),
                             withControlBytesEscaped(named_again.front()));
  } else {
    message = formattedWhole(
        trPlural("a comparison needs at least two exports, and %lu was given: name another "
                 "machine's export (or a folder of exports) beside it",
                 "a comparison needs at least two exports, and %lu were given: name another "
                 "machine's export (or a folder of exports) beside it",
                 exports),
        static_cast<unsigned long>(exports));
  }
  return tell(err, message + "\n" + tr("Try 'nopeustesti --help' for more information."), 2);
}

// Today in the local time zone, as the chart's title gives it.
std::string today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char day[16];
  std::strftime(day, sizeof day, "%Y-%m-%d", &local);
  return day;
}

// The comparison itself, once the request is known to be one: the exports read, compared and
// reported, and the chart drawn when asked.
int compareAndReport(const CompareRequest& request, const std::optional<ChartFormat>& chart_format,
                     std::FILE* out, std::FILE* err) {
  // Each export folded into its entry as it is read: what a fleet's comparison holds is its
  // entries' runs and invocations, not every export whole.
  EntryGathering gathering(request.pool);
  ComparisonFileList files;
  try {
    files = comparisonFileList(request.paths);
    // Each name let go once its export holds it; the medians of an export of one invocation
    // are the gathering's to find, as it summarises the samples.
    const ExportReading reading{.single_invocation_medians = false};
    for (std::string& file : files.files) {
      gathering.add(readExport(std::string(std::move(file)), reading));
    }
    files.files = {};
  } catch (const BadComparisonInput& problem) {
    return tell(err, problem.what(), 1);
  } catch (const BadExport& problem) {
    return tell(err, problem.what(), 1);
  }
  if (gathering.files() < 2) return tellTooFewExports(err, gathering.files(), files.named_again);

  const ComparisonSettings settings{.alpha = request.alpha,
                                    .sitting_seconds = request.sitting_seconds,
                                    .pool = request.pool,
                                    .sort = request.sort,
                                    .unit = request.unit,
                                    .compared_on = today()};
  StatisticsCache tables(settings.alpha);
  Comparison comparison = compareGathered(std::move(gathering), settings, tables);
  // Refused before anything is printed, so that the user can narrow the comparison down
  // without a report to throw away. The bars are those the chart would draw, the copies'
  // group's among them.
  if (chart_format) {
    if (const std::size_t bars = chartBarsOf(chartGroupsOf(comparison)); bars > kMostChartBars) {
      return tell(err,
                  formattedWhole(tr("the chart would have %zu bars for %zu entries, and it stays "
                                    "legible up to %zu bars: compare fewer machines, or leave the "
                                    "chart out"),
                                 bars, comparison.entries.size(), kMostChartBars),
                  1);
    }
  }
  warnOfLeftOutFiles(files.left_out, comparison.warnings);
  warnOfASingleEntry(comparison, comparison.warnings);
  std::optional<SlowdownGate> gate;
  if (request.fail_slower_pct) gate = slowdownGate(comparison, *request.fail_slower_pct);
  writeComparisonReport(request.format, comparison, gate ? &*gate : nullptr, out);
  // A pipeline reads the gate from the status alone; the chart is still drawn for it to keep.
  const int status = gate && gate->failed() ? kExitSlowerThanAllowed : 0;
  if (!chart_format) return status;

  // A signal while the chart is drawn and written lets the file be finished or removed whole,
  // and then ends the mode as the signal would have.
  const TerminationNoted termination;
  std::optional<std::string> failure;
  try {
    const std::string chart = drawChart(comparison, *chart_format);
    const Result<void> written = writeFileWhole(*request.plot_path, [&](std::FILE* file) {
      std::fwrite(chart.data(), 1, chart.size(), file);
    });
    if (!written) failure = written.message();
  } catch (const std::runtime_error& error) {
    failure = error.what();
  }
  if (failure) {
    return tell(err,
                formatted(tr("cannot write the chart %s: %s"),
                          withControlBytesEscaped(*request.plot_path).c_str(), failure->c_str()),
                1);
  }
  return termination.noted() ? termination.exitStatus() : status;
}

}  // namespace

int runComparison(const CompareRequest& request, std::FILE* out, std::FILE* err) {
  if (!(request.alpha > 0 && request.alpha < 1)) {
    return tell(
        err, formatted(tr("the significance level must be above 0 and below 1: %g"), request.alpha),
        2);
  }
  if (request.fail_slower_pct && !(*request.fail_slower_pct > 0)) {
    return tell(err,
                formatted(tr("the slowdown of --fail-slower must be above 0: %g"),
                          *request.fail_slower_pct),
                2);
  }
  std::optional<ChartFormat> chart_format;
  if (request.plot_path) {
    chart_format = chartFormatFor(*request.plot_path);
    if (!chart_format) {
      return tell(err,
                  formatted(tr("the chart's file name must end in .png, .svg or .pdf: %s"),
                            withControlBytesEscaped(*request.plot_path).c_str()),
                  2);
    }
  }
  // Many exports, or large ones, can need more memory than the process may have. What was read
  // is let go on the way here, so that the message itself can be made.
  try {
    return compareAndReport(request, chart_format, out, err);
  } catch (const std::bad_alloc&) {
    return tell(err, tr("not enough memory to compare the exports"), 1);
  }
}

}  // namespace nopeustesti
