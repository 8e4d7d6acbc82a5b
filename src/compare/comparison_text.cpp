#include <algorithm>
#include <string>
#include <vector>

#include "compare/comparison_reports.h"
#include "console/messages.h"
#include "console/terminal_text.h"

namespace nopeustesti {

namespace {

// A label longer than this pushes its own row out rather than every row.
constexpr std::size_t kWidestLabelColumn = 40;

// Milliseconds with about four significant digits, the decimals set by the median they go with
// so that a median and its interval read alike.
int decimalsFor(double median_ms) {
  if (median_ms >= 100) return 1;
  if (median_ms >= 10) return 2;
  if (median_ms >= 1) return 3;
  return 4;
}

std::string milliseconds(double value_ms, int decimals) {
  return formatted("%.*f", decimals, value_ms);
}

// A table of cells, each column as wide as its widest cell; the first column (the labels)
// aligned left, the others right, two blanks between columns.
class Table {
 public:
  void add(std::vector<std::string> row) { rows_.push_back(std::move(row)); }

  void write(std::FILE* out) const {
    std::vector<std::size_t> widths;
    for (const auto& row : rows_) {
      widths.resize(std::max(widths.size(), row.size()), 0);
      for (std::size_t c = 0; c < row.size(); ++c) {
        const std::size_t limit = c == 0 ? kWidestLabelColumn : SIZE_MAX;
        widths[c] = std::max(widths[c], std::min(limit, charactersIn(row[c])));
      }
    }
    for (const auto& row : rows_) {
      std::string line;
      for (std::size_t c = 0; c < row.size(); ++c) {
        if (c == 0) {
          line += paddedToColumns(row[c], widths[c]);
        } else {
          line += "  " + alignedRightToColumns(row[c], widths[c]);
        }
      }
      while (!line.empty() && line.back() == ' ') line.pop_back();
      std::fprintf(out, "%s\n", line.c_str());
    }
  }

 private:
  std::vector<std::vector<std::string>> rows_;
};

std::vector<std::string> figureHeadings() {
  std::vector<std::string> headings;
  for (int phase = 1; phase <= kPhaseCount; ++phase) {
    headings.push_back(formatted(tr("Phase%d"), phase));
  }
  headings.push_back(tr("Whole run"));
  return headings;
}

void writeRatios(const Comparison& comparison, std::FILE* out) {
  std::fprintf(out,
               tr("Speed compared with %s: the baseline's median time over the entry's, above 1 "
                  "faster, below 1 slower\n"),
               withControlBytesEscaped(comparison.baselineEntry().label).c_str());
  std::fprintf(out, tr("~: no significant difference (Mann-Whitney U test, p not below %g)\n\n"),
               comparison.alpha);
  Table table;
  std::vector<std::string> heading{tr("Machine")};
  for (std::string& name : figureHeadings()) heading.push_back(std::move(name));
  heading.push_back(tr("Geomean"));
  table.add(heading);
  for (const ComparisonEntry& entry : comparison.entries) {
    std::vector<std::string> row{withControlBytesEscaped(entry.label)};
    for (const FigureComparison& figure : entry.figures) {
      row.push_back(figure.significant.value_or(true) ? ratioText(figure.speed_ratio) : "~");
    }
    row.push_back(ratioText(entry.geomean_speed_ratio));
    if (entry.baseline) row.push_back(tr("(baseline)"));
    table.add(row);
  }
  table.write(out);
}

void writeMedians(const Comparison& comparison, std::FILE* out) {
  std::fputs("\n", out);
  std::fprintf(out, tr("Medians in milliseconds with their %d %% intervals\n\n"), 95);
  Table table;
  std::vector<std::string> heading{tr("Machine"), tr("Files"), tr("Runs")};
  for (std::string& name : figureHeadings()) heading.push_back(std::move(name));
  table.add(heading);
  for (const ComparisonEntry& entry : comparison.entries) {
    std::vector<std::string> row{withControlBytesEscaped(entry.label),
                                 std::to_string(entry.invocations()),
                                 std::to_string(entry.figures[kPhaseCount].samples)};
    for (const FigureComparison& figure : entry.figures) {
      const Summary& summary = figure.summary;
      const int decimals = decimalsFor(summary.median);
      std::string cell = milliseconds(summary.median, decimals);
      // An en dash between the bounds; five samples or fewer have no interval.
      if (summary.ci_low && summary.ci_high) {
        cell += " (" + milliseconds(*summary.ci_low, decimals) + "\u2013" +
                milliseconds(*summary.ci_high, decimals) + ")";
      }
      row.push_back(cell);
    }
    table.add(row);
  }
  table.write(out);
}

}  // namespace

void writeComparisonText(const Comparison& comparison, std::FILE* out) {
  writeRatios(comparison, out);
  writeMedians(comparison, out);
  if (!comparison.warnings.empty()) std::fputs("\n", out);
  for (const ComparisonWarning& warning : comparison.warnings) {
    // A warning quotes the files' versions, build types, labels and own warnings.
    std::fprintf(out, tr("Warning: %s\n"), withControlBytesEscaped(warning.message).c_str());
  }
}

}  // namespace nopeustesti
