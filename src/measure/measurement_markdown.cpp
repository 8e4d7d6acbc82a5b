/*
 * Writes a measurement as a Markdown document: a heading, a table of the figures, further tables
 * for copies and invocations where there are any, then a list of the context and the warnings.
 * Texts from the machine or the user pass through one escaping helper before they reach a table or
 * a list, while numbers are formatted in place. The top function sets the order and calls the
 * table writers, each of which ends its table with a blank line.
 */
#include <algorithm>
#include <string>

#include "measure/measurement_reports.h"
#include "text/messages.h"
#include "text/terminal_text.h"

namespace nopeustesti {

namespace {

// A cell's text with the characters that would end or break a Markdown table cell escaped, and
// the control bytes a description or a system's name may hold shown as escapes: the table may
// go to a terminal (--export-markdown=-).
std::string cell(const std::string& text) {
  // The order matters: line ends become blanks before the control bytes are escaped, or they would
  // show as escapes. Bars and backslashes come last, so backslashes left by the step before are
  // escaped too. A text of a|b, a line end and c comes out as a\|b c.
  std::string flat = text;
  std::replace(flat.begin(), flat.end(), '\n', ' ');
  std::string escaped;
  for (const char c : withControlBytesEscaped(flat)) {
    if (c == '|' || c == '\\') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

// An interval needs both bounds; with either one absent the cell shows a dash.
std::string interval(const Summary& summary) {
  if (!summary.ci_low || !summary.ci_high) return "–";
  return formatted("%.3f–%.3f", *summary.ci_low, *summary.ci_high);
}

// The first column is the single copy's median, taken from the measurement's own summaries; the
// others come from the copies.
void writeCopies(const CopiesMeasurement& copies, const Measurement& measurement, std::FILE* out) {
  std::fprintf(out, "%s\n\n", cell(copiesHeading(copies)).c_str());
  std::fprintf(out, "| | %s | %s | %s | %s | %s | %s |\n", tr("one copy"), tr("copies"),
               tr("slowest"), tr("all ended"), tr("scaling"), tr("efficiency"));
  std::fputs("| --- | ---: | ---: | ---: | ---: | ---: | ---: |\n", out);
  for (int k = 0; k < kFigureCount; ++k) {
    // Efficiency is kept as a ratio and shown in percent: 0.93 becomes 93.0 %.
    std::fprintf(out, "| %s | %.3f | %.3f | %.3f | %.3f | %.2f | %.1f %% |\n",
                 cell(nameOfFigure(k)).c_str(), measurement.summaries[k].median,
                 copies.median_ms[k], copies.slowest_ms[k], copies.last_end_ms[k],
                 copies.scaling[k], 100 * copies.efficiency[k]);
  }
  std::fputs("\n", out);
}

// Each invocation's whole run, the median one in bold.
void writeInvocations(const Measurement& measurement, std::FILE* out) {
  std::fprintf(out, "| %s | %s | %s | %s |\n", tr("invocation"), tr("median"), tr("spread"),
               tr("runs"));
  std::fputs("| ---: | ---: | ---: | ---: |\n", out);
  for (std::size_t i = 0; i < measurement.invocations.size(); ++i) {
    const InvocationMeasurement& invocation = measurement.invocations[i];
    // median_invocation counts from 0 and the table from 1: if it is 1, the second row's number
    // reads **2**.
    const char* marked = i == measurement.median_invocation ? "**" : "";
    std::fprintf(out, "| %s%zu%s | %.3f | %.2f %% | %zu |\n", marked, i + 1, marked,
                 invocation.total.median, invocation.total.spread_percent,
                 invocation.counted.size());
  }
  std::fputs("\n", out);
}

}  // namespace

void writeMeasurementMarkdown(const Measurement& measurement, std::FILE* out) {
  const MachineContext& context = measurement.context;
  std::fprintf(out, "# %s\n\n", cell(measurementHeading(measurement)).c_str());
  if (measurement.cut_short) std::fprintf(out, "%s\n\n", cutShortLine(measurement).c_str());
  // xgettext:no-c-format
  const char* interval_heading = tr("95 % interval of the median");
  std::fprintf(out, "| | %s | %s | %s | %s | %s | %s |\n", tr("median"), interval_heading,
               tr("mean ± σ"), tr("lowest"), tr("highest"), tr("spread"));
  std::fputs("| --- | ---: | ---: | ---: | ---: | ---: | ---: |\n", out);
  for (int k = 0; k < kFigureCount; ++k) {
    const Summary& summary = measurement.summaries[k];
    std::fprintf(out, "| %s | %.3f | %s | %.3f ± %.3f | %.3f | %.3f | %.2f %% |\n",
                 cell(nameOfFigure(k)).c_str(), summary.median, interval(summary).c_str(),
                 summary.mean, summary.stddev, summary.minimum, summary.maximum,
                 summary.spread_percent);
  }
  // The blank line ends the table; without it a paragraph that follows, such as the copies'
  // heading, could be taken for another row.
  std::fputs("\n", out);
  if (measurement.copies) writeCopies(*measurement.copies, measurement, out);
  if (!measurement.invocations.empty()) writeInvocations(measurement, out);
  // The translated texts bring their own line end, so "- %s" has none. Each is formatted first and
  // then printed through %s, so a percent sign in a description is not read as a format.
  if (measurement.description) {
    std::fprintf(
        out, "- %s",
        formatted(tr("Description: %s\n"), cell(*measurement.description).c_str()).c_str());
  }
  if (!context.host.empty())
    std::fprintf(out, "- %s", formatted(tr("Host: %s\n"), cell(context.host).c_str()).c_str());
  std::fprintf(
      out, "- %s",
      formatted(tr("Processor: %s (%d)\n"),
                cell(context.processor.empty() ? tr("unknown") : context.processor).c_str(),
                context.processors)
          .c_str());
  // These two lines come without line ends, unlike the translated texts around them, so the format
  // adds them.
  if (measurement.copies) {
    std::fprintf(out, "- %s\n- %s\n", cell(topologyLine(context)).c_str(),
                 cell(pinningLine(*measurement.copies)).c_str());
  }
  std::fprintf(out, "- %s",
               formatted(tr("Operating system: %s\n"), cell(context.kernel).c_str()).c_str());
  std::fprintf(
      out, "- %s",
      formatted(tr("Program: %s, build %s\n"), context.version.c_str(), context.build_type.c_str())
          .c_str());
  // A negative value means there is no reading and the line is left out; a load of 0 is shown.
  if (context.load_average >= 0) {
    std::fprintf(out, "- %s",
                 formatted(tr("Load average at the start: %.2f\n"), context.load_average).c_str());
  }
  for (const MeasurementWarning& warning : measurement.warnings) {
    std::fprintf(
        out, "- %s",
        formatted(tr("Warning: %s [%s]\n"), cell(warning.message).c_str(), warning.code.c_str())
            .c_str());
  }
}

}  // namespace nopeustesti
