/*
 * Prints a finished Comparison to a C stream as plain text: the speed ratios with a key to their
 * signs, a sentence of verdict for each entry but the baseline, the medians with their intervals,
 * the throughput of parallel copies, and the warnings. Nothing is tested here; the ratios,
 * p-values and intervals are read as they stand, and the figures of an entry are taken in order,
 * the phases first and the whole run at index kPhaseCount. The tables share one Table class that
 * asks a callback for each row. Labels, processor names and warning messages pass through
 * withControlBytesEscaped before they are printed.
 */
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "compare/comparison_reports.h"
#include "compare/verdict_words.h"
#include "text/messages.h"
#include "text/terminal_text.h"

namespace nopeustesti {

namespace {

// A label longer than this pushes its own row out rather than every row.
constexpr std::size_t kWidestLabelColumn = 40;

// Milliseconds with about four significant digits, the decimals set by the median they go with
// so that a median and its interval read alike.
int decimalsFor(double median_ms) {
  // The limits look at the median before rounding: 123.4 gets one decimal, 12.34 two, 1.234 three
  // and 0.1234 four, while 99.996 still gets two and prints as 100.00.
  if (median_ms >= 100) return 1;
  if (median_ms >= 10) return 2;
  if (median_ms >= 1) return 3;
  return 4;
}

// The interval's bounds are to be given the decimals of their median, not decimals of their own.
std::string milliseconds(double value_ms, int decimals) {
  return formatted("%.*f", decimals, value_ms);
}

// A table of cells, each column as wide as its widest cell; the first column (the labels)
// aligned left, the others right, two blanks between columns. Its rows are made twice, once
// for the widths and once to be written, so that the table of a fleet is never held whole: the
// heading is row 0, each entry's row the one after.
class Table {
 public:
  using Row = std::function<std::vector<std::string>(std::size_t)>;
  // The callback must give the same cells for the same row number each time it is asked, since the
  // widths found in the first pass index the second. What it captures by reference must live until
  // write returns.
  Table(std::size_t rows, Row row) : rows_(rows), row_(std::move(row)) {}
  // A column of words rather than figures, aligned left as the labels are.
  void alignLeft(std::size_t column) { left_.push_back(column); }

  // The first pass keeps only the widths and the second prints, so one row is in memory at a time
  // at the price of building each row twice.
  void write(std::FILE* out) const {
    std::vector<std::size_t> widths;
    for (std::size_t r = 0; r < rows_; ++r) {
      const std::vector<std::string> row = row_(r);
      // Rows may differ in length: a baseline's row has one cell more than the heading. The widths
      // therefore only grow, and a new column starts at 0.
      widths.resize(std::max(widths.size(), row.size()), 0);
      for (std::size_t c = 0; c < row.size(); ++c) {
        // Only the label column is capped, a label of 55 characters counting as 40; SIZE_MAX
        // leaves the other columns without a limit.
        const std::size_t limit = c == 0 ? kWidestLabelColumn : SIZE_MAX;
        widths[c] = std::max(widths[c], std::min(limit, charactersIn(row[c])));
      }
    }
    std::string line;
    for (std::size_t r = 0; r < rows_; ++r) {
      // The row is built anew here, so a callback that moved its cells out of shared data in the
      // first pass would print blanks.
      const std::vector<std::string> row = row_(r);
      line.clear();
      for (std::size_t c = 0; c < row.size(); ++c) {
        if (c == 0) {
          line += paddedToColumns(row[c], widths[c]);
        } else if (std::find(left_.begin(), left_.end(), c) != left_.end()) {
          line += "  " + paddedToColumns(row[c], widths[c]);
        } else {
          // Figures are padded on the left so that their last digits line up below each other.
          line += "  " + alignedRightToColumns(row[c], widths[c]);
        }
      }
      while (!line.empty() && line.back() == ' ') line.pop_back();
      // The blanks that pad the last cell, or stand for an empty one, are gone by now. The line is
      // passed as an argument, so a percent sign in a label is not read as a format.
      std::fprintf(out, "%s\n", line.c_str());
    }
  }

 private:
  std::size_t rows_;
  Row row_;
  // Column numbers besides column 0, which is aligned left without being listed here.
  std::vector<std::size_t> left_;
};

// The headings follow the order of an entry's figures, so a table can push the headings and then
// the figures in plain loops and have them meet in the same columns.
std::vector<std::string> figureHeadings() {
  std::vector<std::string> headings;
  // Phases are counted from 1 for the reader, though their figures are indexed from 0: the heading
  // of phase 1 stands over figures[0].
  for (int phase = 1; phase <= kPhaseCount; ++phase) {
    headings.push_back(formatted(tr("Phase%d"), phase));
  }
  // Last, as the whole run is figures[kPhaseCount].
  headings.push_back(tr("Whole run"));
  return headings;
}

// A p-value as the tables and the words give it: two decimals, three below 0.01, and a bound
// below 0.001.
std::string pText(double p) {
  // Tested before any rounding: 0.0004 gives "<0.001", 0.0042 gives "0.004" and 0.034 gives
  // "0.03". A p of 0.049 prints as "0.05", so a significant result may show a figure equal to
  // alpha.
  if (p < 0.001) return "<0.001";
  return formatted(p < 0.01 ? "%.3f" : "%.2f", p);
}

// "p = 0.003", or "p < 0.001" below the table's bound.
std::string pClause(double p) {
  // The bound is written out here because pText would give "p = <0.001".
  return p < 0.001 ? "p < 0.001" : "p = " + pText(p);
}

// A figure's ratio in the table: "~" where the difference is not significant, "?" where one
// invocation leaves no verdict.
std::string ratioCell(const ComparisonEntry& entry, const FigureComparison& figure) {
  // The baseline comes first, as it has a ratio to show but no verdict on itself. After that the
  // p-value is checked before significant is read: the two must be set together, since reading an
  // empty optional is undefined.
  if (entry.baseline) return ratioText(figure.speed_ratio);
  if (!figure.p_value) return "?";
  return *figure.significant ? ratioText(figure.speed_ratio) : "~";
}

// The key depends on the unit, because the ratio, the test and the meaning of the signs differ
// between runs and invocations. It ends with a blank line that sets the table apart.
void writeRatioKey(const Comparison& comparison, std::FILE* out) {
  const std::string baseline = withControlBytesEscaped(comparison.baselineEntry().label);
  if (comparison.unit == CompareUnit::Runs) {
    std::fprintf(out,
                 tr("Speed compared with %s: the baseline's median time over the entry's, above "
                    "1 faster, below 1 slower\n"),
                 baseline.c_str());
    // Alpha divided by the size of the family is the Bonferroni correction: with four phases, an
    // alpha of 0.05 leaves 0.0125 for each.
    std::fprintf(out,
                 tr("~: no significant difference (Mann-Whitney U test, p not below %g; each "
                    "phase's not below %g, as the four phases are one family)\n\n"),
                 comparison.alpha, comparison.alpha / kPhaseFamily);
    // The rest of the key is about sittings and missing verdicts; a comparison by runs gives each
    // figure a p-value, so its ratios need no "?".
    return;
  }
  std::fprintf(out,
               tr("Speed compared with %s: the geometric mean of the baseline's invocation "
                  "medians over the entry's, above 1 faster, below 1 slower\n"),
               baseline.c_str());
  const std::string sitting = sittingText(comparison.sitting_seconds);
  std::fprintf(out,
               tr("~: no significant difference (Welch's t-test of the sittings' levels, a sitting "
                  "being the invocations begun within %s of its first; the paired t-test where "
                  "an entry's invocations alternate with the baseline's): the whole run at alpha "
                  "%g, each phase at %g, as the four phases are one family\n"),
               sitting.c_str(), comparison.alpha, comparison.alpha / kPhaseFamily);
  // The level of an interval is one less the level of its test: an alpha of 0.05 gives 95 % for
  // the whole run and, with a family of four, 98.75 % for a phase.
  std::fprintf(out,
               tr("\u00B1: half the speed ratio's interval at the verdict's level, %s %% for the "
                  "whole run and %s %% for each phase\n"),
               percentText(1 - comparison.alpha).c_str(),
               percentText(1 - comparison.alpha / kPhaseFamily).c_str());
  std::fprintf(out, "%s\n",
               tr("?: no verdict, as one invocation cannot tell the machine from the moment, nor "
                  "one sitting from the hour"));
  // The expected number of false alarms among 300 tests where nothing differs: an alpha of 0.05
  // gives 15.
  const double by_chance = comparison.alpha * 300;
  std::fprintf(out,
               tr("Each entry against the baseline is a question of its own: of 300 alike "
                  "machines, about %.0f are called different in the whole run by chance\n\n"),
               by_chance);
}

// The p column belongs to the whole run alone; the phases show their verdicts only through the
// signs in their cells.
void writeRatios(const Comparison& comparison, std::FILE* out) {
  writeRatioKey(comparison, out);
  std::vector<std::string> heading{tr("Machine")};
  for (std::string& name : figureHeadings()) heading.push_back(std::move(name));
  heading.push_back(tr("Geomean"));
  heading.push_back(tr("p"));
  heading.push_back(tr("Invocations"));
  // One row more than there are entries, for the heading, hence entries[r - 1] below. The captures
  // by reference hold because the table is written before this function returns.
  const Table table(comparison.entries.size() + 1, [&](std::size_t r) {
    if (r == 0) return heading;
    const ComparisonEntry& entry = comparison.entries[r - 1];
    std::vector<std::string> row{withControlBytesEscaped(entry.label)};
    for (const FigureComparison& figure : entry.figures) row.push_back(ratioCell(entry, figure));
    row.push_back(ratioText(entry.geomean_speed_ratio));
    const std::optional<double>& p = entry.figures[kPhaseCount].p_value;
    // Without a p-value the cell is left empty but still pushed, or the invocations would slip
    // into its column.
    row.push_back(p ? pText(*p) : "");
    row.push_back(std::to_string(entry.invocations));
    // A cell beyond the last heading; Table gives it a column of its own.
    if (entry.baseline) row.push_back(tr("(baseline)"));
    return row;
  });
  table.write(out);
}

// "1.12 ± 0.04 times faster": the ratio of the faster to the slower, and half its interval.
std::string timesText(const FigureComparison& figure, const std::string& label,
                      const std::string& baseline) {
  // A ratio below 1 is turned over so that the sentence speaks of a number above 1: 0.8 becomes
  // 1.25 times slower. Exactly 1 counts as faster.
  const bool faster = figure.speed_ratio >= 1;
  const double ratio = faster ? figure.speed_ratio : 1 / figure.speed_ratio;
  std::string times = ratioText(ratio);
  if (figure.speed_ratio_low && figure.speed_ratio_high) {
    // Turning the ratio over also swaps its bounds: 0.7 to 0.9 becomes 1/0.9 = 1.11 to 1/0.7 =
    // 1.43, half of which is about 0.16. Without the swap the half width would come out negative.
    const double low = faster ? *figure.speed_ratio_low : 1 / *figure.speed_ratio_high;
    const double high = faster ? *figure.speed_ratio_high : 1 / *figure.speed_ratio_low;
    times += " \u00B1 " + ratioText((high - low) / 2);
  }
  // Both sentences take the label, the factor and the baseline in this order, and a translation
  // has to keep it.
  return formatted(
      faster ? tr("%s is %s times faster than %s") : tr("%s is %s times slower than %s"),
      label.c_str(), times.c_str(), baseline.c_str());
}

// One line per entry under the table, of its whole run: what the test says, in words.
void writeVerdicts(const Comparison& comparison, std::FILE* out) {
  // The sentences go by the whole run alone. There are three kinds: no verdict for want of a
  // p-value, a significant difference, and none found.
  const ComparisonEntry& baseline_entry = comparison.baselineEntry();
  const std::string baseline = withControlBytesEscaped(baseline_entry.label);
  // Each line written as it is made, the first after a blank line.
  bool first = true;
  // The blank line waits for the first sentence, so a comparison that holds only the baseline
  // prints nothing here.
  const auto line = [&](const std::string& text) {
    if (first) std::fputs("\n", out);
    first = false;
    std::fprintf(out, "%s\n", text.c_str());
  };
  for (const ComparisonEntry& entry : comparison.entries) {
    if (entry.baseline) continue;
    const FigureComparison& whole = entry.figures[kPhaseCount];
    const std::string label = withControlBytesEscaped(entry.label);
    // The unit decides what counts as a sample: single runs, or invocations, whose wording
    // unitsText supplies.
    const bool by_runs = comparison.unit == CompareUnit::Runs;
    const std::size_t n = by_runs ? whole.samples : entry.invocations;
    const std::size_t n_baseline =
        by_runs ? baseline_entry.figures[kPhaseCount].samples : baseline_entry.invocations;
    const std::string counts = by_runs ? formatted(tr("%zu and %zu runs"), n, n_baseline)
                                       : unitsText(entry, baseline_entry);
    // Added to the sentences that find no difference or give no verdict; a significant result goes
    // without it, and so does a comparison by runs.
    const std::string reach = by_runs ? std::string() : reachText(comparison, entry, whole);
    if (!whole.p_value) {
      // Tells the two reasons for a missing verdict apart: a single invocation on either side, or
      // else a single sitting.
      const bool one_invocation = entry.invocations == 1 || baseline_entry.invocations == 1;
      line(formatted(one_invocation ? tr("%s: no verdict, as one invocation cannot tell the "
                                         "machine from the moment (%s; %s)")
                                    : tr("%s: no verdict, as one sitting cannot tell the machine "
                                         "from the hour (%s; %s)"),
                     label.c_str(), timesText(whole, label, baseline).c_str(), counts.c_str()) +
           reach);
    } else if (*whole.significant) {
      line(formatted("%s (%s; %s)", timesText(whole, label, baseline).c_str(),
                     pClause(*whole.p_value).c_str(), counts.c_str()));
    } else {
      line(formatted(tr("%s: no significant difference from %s (%s; %s)"), label.c_str(),
                     baseline.c_str(), pClause(*whole.p_value).c_str(), counts.c_str()) +
           reach);
    }
  }
}

// These are the measured times behind the ratios, so the baseline's row is built like the others.
void writeMedians(const Comparison& comparison, std::FILE* out) {
  std::fputs("\n", out);
  std::fprintf(out, tr("Medians in milliseconds with their %d %% intervals\n\n"), 95);
  std::vector<std::string> heading{tr("Machine"), tr("Files"), tr("Runs")};
  for (std::string& name : figureHeadings()) heading.push_back(std::move(name));
  heading.push_back(tr("Processors"));
  heading.push_back(tr("Processor"));
  Table table(comparison.entries.size() + 1, [&](std::size_t r) {
    if (r == 0) return heading;
    const ComparisonEntry& entry = comparison.entries[r - 1];
    std::vector<std::string> row{withControlBytesEscaped(entry.label),
                                 std::to_string(entry.files.size()),
                                 std::to_string(entry.figures[kPhaseCount].samples)};
    for (const FigureComparison& figure : entry.figures) {
      const MedianInterval& summary = figure.summary;
      // Set once from the median and used for the bounds too: a median of 9.98 with bounds 9.91
      // and 10.42 reads 9.980 (9.910–10.420).
      const int decimals = decimalsFor(summary.median);
      std::string cell = milliseconds(summary.median, decimals);
      // An en dash between the bounds; five samples or fewer have no interval.
      if (summary.ci_low && summary.ci_high) {
        cell += " (" + milliseconds(*summary.ci_low, decimals) + "\u2013" +
                milliseconds(*summary.ci_high, decimals) + ")";
      }
      row.push_back(cell);
    }
    // A count or name of the processor that is not known shows as "?", which keeps it apart from
    // an empty value.
    row.push_back(entry.processors ? std::to_string(*entry.processors) : "?");
    row.push_back(entry.processor ? withControlBytesEscaped(*entry.processor) : "?");
    return row;
  });
  // The last heading is the processor's name, which is words; the index is taken from the heading
  // so that it follows a change in the columns before it.
  table.alignLeft(heading.size() - 1);
  table.write(out);
}

// The same signs as ratioCell, but the baseline is the one among the copies, which can be another
// entry than the comparison's baseline.
std::string copiesRatioCell(const CopiesComparison& copies, const FigureComparison& figure) {
  if (copies.baseline) return ratioText(figure.speed_ratio);
  if (!figure.p_value) return "?";
  return *figure.significant ? ratioText(figure.speed_ratio) : "~";
}

// All copies at once (--jobs): the throughput of each entry that has copies against the first
// such entry's, and the entries left out for having none.
void writeCopies(const Comparison& comparison, std::FILE* out) {
  // Points into comparison.entries, which stays unchanged here. Still null after the loop, it
  // means that there are no copies to compare, and the whole section is left out.
  const ComparisonEntry* baseline = nullptr;
  std::vector<int> counts;
  for (const ComparisonEntry& entry : comparison.entries) {
    if (!entry.copies) continue;
    if (entry.copies->baseline) baseline = &entry;
    // Keeps the distinct counts only: entries of 8, 8 and 16 copies leave 8 and 16, and more than
    // one count brings the note on unlike work below.
    if (std::find(counts.begin(), counts.end(), entry.copies->count) == counts.end()) {
      counts.push_back(entry.copies->count);
    }
  }
  if (!baseline) return;
  std::fputs("\n", out);
  std::fprintf(out,
               tr("All copies at once (--jobs): the throughput, copies over the time until the "
                  "last of them ended (in older exports, over their median time), against that "
                  "of %s; above 1 faster, below 1 slower\n"),
               withControlBytesEscaped(baseline->label).c_str());
  if (counts.size() > 1) {
    std::fprintf(out, "%s\n",
                 tr("The entries ran different numbers of copies: the ratios compare the work "
                    "each did at once, and their medians are of different work"));
  }
  std::fputs("\n", out);
  std::vector<std::string> heading{tr("Machine"), tr("Copies")};
  for (std::string& name : figureHeadings()) heading.push_back(std::move(name));
  heading.push_back(tr("p"));
  heading.push_back(tr("Median ms"));
  heading.push_back(tr("Scaling"));
  heading.push_back(tr("Invocations"));
  // The rows of the entries with copies, by their places among the entries.
  std::vector<std::size_t> with_copies;
  // With copies in entries 0 and 2 only, this holds 0 and 2, so table row 2 shows entry 2.
  for (std::size_t e = 0; e < comparison.entries.size(); ++e) {
    if (comparison.entries[e].copies) with_copies.push_back(e);
  }
  const Table table(with_copies.size() + 1, [&](std::size_t r) {
    if (r == 0) return heading;
    const ComparisonEntry& entry = comparison.entries[with_copies[r - 1]];
    const CopiesComparison& copies = *entry.copies;
    std::vector<std::string> row{withControlBytesEscaped(entry.label),
                                 std::to_string(copies.count)};
    for (const FigureComparison& figure : copies.figures) {
      row.push_back(copiesRatioCell(copies, figure));
    }
    const FigureComparison& whole = copies.figures[kPhaseCount];
    row.push_back(whole.p_value ? pText(*whole.p_value) : "");
    row.push_back(milliseconds(whole.summary.median, decimalsFor(whole.summary.median)));
    row.push_back(formatted("%.2f", copies.scaling));
    row.push_back(std::to_string(copies.invocations));
    if (copies.baseline) row.push_back(tr("(baseline)"));
    return row;
  });
  table.write(out);
  // Fewer rows than entries means that some had no copies; they are named so that their absence
  // from the table is not taken for an oversight.
  if (with_copies.size() < comparison.entries.size()) {
    std::string names;
    for (const ComparisonEntry& entry : comparison.entries) {
      if (!entry.copies)
        names += (names.empty() ? "" : ", ") + withControlBytesEscaped(entry.label);
    }
    std::fputs("\n", out);
    std::fprintf(out, tr("Left out, as their exports have no copies' figures: %s\n"),
                 names.c_str());
  }
}

}  // namespace

// The order is part of the report: the key in writeRatios explains the signs before the sentences
// and the later tables use them.
void writeComparisonText(const Comparison& comparison, std::FILE* out) {
  writeRatios(comparison, out);
  writeVerdicts(comparison, out);
  writeMedians(comparison, out);
  writeCopies(comparison, out);
  if (!comparison.warnings.empty()) std::fputs("\n", out);
  for (const ComparisonWarning& warning : comparison.warnings) {
    // A warning quotes the files' versions, build types, labels and own warnings.
    std::fprintf(out, tr("Warning: %s\n"), withControlBytesEscaped(warning.message).c_str());
  }
}

}  // namespace nopeustesti
