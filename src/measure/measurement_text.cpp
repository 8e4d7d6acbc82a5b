/*
 * Prints a measurement as aligned text for a terminal, and builds the heading and the cut-short
 * line that other formats can use too. The report first settles the width of the names' column,
 * which the figures' table, the warm-up row and the copies' table share, then prints the tables,
 * the median run's classic times, the context and the warnings. Widths are counted in columns and
 * not in bytes, through the padding helpers, since names and headings are translated. Lines whose
 * value is unknown or absent are mostly left out.
 */
#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include "measure/measurement_reports.h"
#include "report/termination_signals.h"
#include "text/messages.h"
#include "text/number_format.h"
#include "text/terminal_text.h"

namespace nopeustesti {

namespace {

// A text of the machine or of the command line as the terminal shows it: a description given
// with --description, or a name the system reports, may hold control bytes.
std::string shown(const std::string& text) {
  return withControlBytesEscaped(text);
}

}  // namespace

namespace {

// The text is copied into a string while the temporary number form still exists, so the result
// does not depend on it.
std::string classicText(float seconds) {
  return std::string(defaultNumberForm(seconds).withoutBlanks());
}

// The warm-up's whole run: the one run's, or the median of several.
double warmupTotalMs(const Measurement& measurement) {
  // Called only when there is at least one warm-up run, so the list handed to median is not empty.
  std::vector<double> totals;
  for (const MeasuredRun& run : measurement.warmups) totals.push_back(run.totalMs());
  return median(std::move(totals));
}

// name_columns comes from the caller, so that this table's names line up with those of the table
// above it.
void writeCopies(const CopiesMeasurement& copies, const Measurement& measurement,
                 std::size_t name_columns, std::FILE* out) {
  std::fprintf(out, "\n%s\n", copiesHeading(copies).c_str());
  std::fprintf(out, "%s %s %s %s %s %s %s\n", std::string(name_columns, ' ').c_str(),
               alignedRightToColumns(tr("one copy"), 12).c_str(),
               alignedRightToColumns(tr("copies"), 12).c_str(),
               alignedRightToColumns(tr("slowest"), 12).c_str(),
               alignedRightToColumns(tr("all ended"), 14).c_str(),
               alignedRightToColumns(tr("scaling"), 9).c_str(),
               alignedRightToColumns(tr("efficiency"), 11).c_str());
  // The numbers' widths match the headings' widths. The last is 9 characters for the number and 2
  // for the blank and percent sign, which fill the heading's 11.
  for (int k = 0; k < kFigureCount; ++k) {
    std::fprintf(out, "%s %12.3f %12.3f %12.3f %14.3f %9.2f %9.1f %%\n",
                 paddedToColumns(nameOfFigure(k), name_columns).c_str(),
                 measurement.summaries[k].median, copies.median_ms[k], copies.slowest_ms[k],
                 copies.last_end_ms[k], copies.scaling[k], 100 * copies.efficiency[k]);
  }
}

// Each invocation's whole run: its median and spread, the median invocation marked.
void writeInvocations(const Measurement& measurement, std::FILE* out) {
  // The heading of the median is 14 wide because a row puts a 12-wide number, a blank and the mark
  // there. The spread's 9 are a 7-wide number with a blank and a percent sign. A change to a row's
  // format needs the same change here.
  std::fprintf(out, "\n%s %s %s %s\n", alignedRightToColumns(tr("invocation"), 12).c_str(),
               alignedRightToColumns(tr("median"), 14).c_str(),
               alignedRightToColumns(tr("spread"), 9).c_str(),
               alignedRightToColumns(tr("runs"), 7).c_str());
  for (std::size_t i = 0; i < measurement.invocations.size(); ++i) {
    const InvocationMeasurement& invocation = measurement.invocations[i];
    // The mark is a star or a blank, never nothing, so the columns after it stay in place.
    std::fprintf(out, "%12zu %12.3f %s %7.2f %% %7zu\n", i + 1, invocation.total.median,
                 i == measurement.median_invocation ? "*" : " ", invocation.total.spread_percent,
                 invocation.counted.size());
  }
  std::fprintf(out, "%s\n",
               tr("* the median invocation, whose median run gives the results screen's times"));
}

}  // namespace

// Built from parts, each with its own plural form; invocations and warm-up runs are named only
// when there are some. In English, 10 runs in 2 invocations after 1 warm-up give "10 runs in 2
// invocations (and 1 warm-up run that was not counted), times in milliseconds" after the program's
// name and version.
std::string measurementHeading(const Measurement& measurement) {
  // Held as unsigned long because the messages print it with %lu; the same goes for the two counts
  // below.
  const unsigned long runs = measurement.counted.size();
  std::string heading =
      formatted(trPlural("nopeustesti %s: %lu run", "nopeustesti %s: %lu runs", runs),
                measurement.context.version.c_str(), runs);
  const unsigned long invocations = measurement.invocations.size();
  if (invocations > 0) {
    heading +=
        formatted(trPlural(" in %lu invocation", " in %lu invocations", invocations), invocations);
  }
  const unsigned long warmups = measurement.warmups.size();
  if (warmups > 0) {
    heading += formatted(trPlural(" (and %lu warm-up run that was not counted)",
                                  " (and %lu warm-up runs that were not counted)", warmups),
                         warmups);
  }
  return heading + tr(", times in milliseconds");
}

// A signal number of 0, meaning none was recorded, is reported like SIGINT as Ctrl-C; another
// signal is given by its name. Callers check cut_short first, as this gives a line in any case.
std::string cutShortLine(const Measurement& measurement) {
  if (measurement.cut_short_by == 0 || measurement.cut_short_by == SIGINT) {
    return tr("Cut short by Ctrl-C: the figures are those of the runs finished.");
  }
  return formatted(tr("Cut short by %s: the figures are those of the runs finished."),
                   nameOfSignal(measurement.cut_short_by).c_str());
}

void writeMeasurementText(const Measurement& measurement, std::FILE* out) {
  const MachineContext& context = measurement.context;
  std::fprintf(out, "%s\n", measurementHeading(measurement).c_str());
  if (measurement.cut_short) std::fprintf(out, "%s\n", cutShortLine(measurement).c_str());
  // The names' column is as wide as the longest name in the user's language needs.
  const std::string warmup_name = measurement.warmups.size() > 1
                                      ? tr("Warm-up runs, whole run (median)")
                                      : tr("Warm-up run, whole run");
  // At least 26 columns, or the longest name and one blank. In English the name for several
  // warm-up runs has 32 characters and asks for 33, while the one for a single run has 22 and
  // leaves the 26.
  std::size_t name_columns = std::max<std::size_t>(26, charactersIn(warmup_name) + 1);
  for (int k = 0; k < kFigureCount; ++k) {
    name_columns = std::max(name_columns, charactersIn(nameOfFigure(k)) + 1);
  }
  std::fprintf(out, "\n%s %s %s %s %s\n", std::string(name_columns, ' ').c_str(),
               alignedRightToColumns(tr("median"), 12).c_str(),
               alignedRightToColumns(tr("lowest"), 12).c_str(),
               alignedRightToColumns(tr("highest"), 12).c_str(),
               alignedRightToColumns(tr("spread"), 9).c_str());
  // The spread's 7-wide number, blank and percent sign together fill the 9 columns of its heading.
  for (int k = 0; k < kFigureCount; ++k) {
    const Summary& summary = measurement.summaries[k];
    std::fprintf(out, "%s %12.3f %12.3f %12.3f %7.2f %%\n",
                 paddedToColumns(nameOfFigure(k), name_columns).c_str(), summary.median,
                 summary.minimum, summary.maximum, summary.spread_percent);
  }
  // The warm-up has one number, which stands in the median's column; its runs are not part of the
  // figures above.
  if (!measurement.warmups.empty()) {
    std::fprintf(out, "%s %12.3f\n", paddedToColumns(warmup_name, name_columns).c_str(),
                 warmupTotalMs(measurement));
  }
  if (measurement.copies) writeCopies(*measurement.copies, measurement, name_columns, out);
  if (!measurement.invocations.empty()) writeInvocations(measurement, out);
  // All five times come from the one median run, so they need not equal the medians in the table.
  const PhaseTimes& classic = measurement.medianRun().classic;
  std::fputs("\n", out);
  // The translated text is itself the format here, so a translation must keep the five %s, in the
  // order of the arguments.
  std::fprintf(out, tr("The results screen's times (median run): %s %s %s %s, whole run %s\n"),
               classicText(classic.phase1()).c_str(), classicText(classic.phase2()).c_str(),
               classicText(classic.phase3()).c_str(), classicText(classic.phase4()).c_str(),
               classicText(classic.total()).c_str());
  std::fputs("\n", out);
  if (measurement.description) {
    std::fprintf(out, tr("Description: %s\n"), shown(*measurement.description).c_str());
  }
  if (!context.host.empty()) std::fprintf(out, tr("Host: %s\n"), shown(context.host).c_str());
  // The temporary string from shown lives until the call has ended, so its c_str() can be passed
  // on directly.
  std::fprintf(out, tr("Processor: %s (%d)\n"),
               context.processor.empty() ? tr("unknown") : shown(context.processor).c_str(),
               context.processors);
  if (measurement.copies) {
    std::fprintf(out, "%s\n%s\n", topologyLine(context).c_str(),
                 pinningLine(*measurement.copies).c_str());
  }
  // The governor is shown only as a part of the clock's line, so without a known frequency it is
  // not printed either.
  if (context.frequency_mhz > 0) {
    std::fprintf(out, tr("Clock: %.0f MHz%s\n"), context.frequency_mhz,
                 context.governor.empty()
                     ? ""
                     : formatted(tr(", governor %s"), shown(context.governor).c_str()).c_str());
  }
  std::fprintf(out, tr("Operating system: %s\n"), shown(context.kernel).c_str());
  std::fprintf(out, tr("Program: %s, build %s\n"), context.version.c_str(),
               context.build_type.c_str());
  // The test lets 0 through, as an idle machine can have that load; a negative value stands for no
  // reading.
  if (context.load_average >= 0) {
    std::fprintf(out, tr("Load average at the start: %.2f\n"), context.load_average);
  }
  // A duration of 0 leaves the line out, unlike the JSON export, which writes it as a number in
  // any case.
  if (measurement.duration_s > 0) {
    std::fprintf(out, tr("The measurement took %.1f s\n"), measurement.duration_s);
  }
  // The warnings come last, each with its code in brackets, the same code the JSON export gives.
  for (const MeasurementWarning& warning : measurement.warnings) {
    std::fprintf(out, tr("Warning: %s [%s]\n"), warning.message.c_str(), warning.code.c_str());
  }
}

}  // namespace nopeustesti
