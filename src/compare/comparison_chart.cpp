#include "compare/comparison_chart.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string_view>
#include <vector>

#include "compare/cairo_chart.h"
#include "compare/chart_groups.h"
#include "compare/chart_painter.h"
#include "compare/svg_chart_painter.h"
#include "compare/svg_font_widths.h"
#include "text/cp437.h"
#include "text/messages.h"
#include "text/terminal_text.h"

namespace nopeustesti {

namespace {

constexpr ChartColour kInk{0x1A, 0x1A, 0x1A};
constexpr ChartColour kQuietInk{0x4D, 0x4D, 0x4D};
constexpr ChartColour kGrid{0xD9, 0xD9, 0xD9};
constexpr ChartColour kRowShade{0xF2, 0xF2, 0xF2};
constexpr ChartColour kWhite{0xFF, 0xFF, 0xFF};

// U+FDD0 to U+FDEF, and the last two code points of every plane.
bool isNoncharacter(char32_t code_point) {
  return (code_point >= 0xFDD0 && code_point <= 0xFDEF) || (code_point & 0xFFFE) == 0xFFFE;
}

// Text that cairo takes. It refuses a whole string, and with it the chart, that holds
// malformed UTF-8 or a noncharacter: its own check of UTF-8 takes noncharacters for malformed
// (cairo 1.16), although they are well-formed text that a file may hold. Each becomes U+FFFD.
std::string drawable(std::string_view text) {
  std::string utf8;
  for (std::size_t i = 0; i < text.size();) {
    const std::optional<char32_t> code_point = decodeUtf8(text, i);
    appendUtf8(utf8, code_point && !isNoncharacter(*code_point) ? *code_point : U'\uFFFD');
  }
  return utf8;
}

// A label as the chart shows it: its control characters written out as in a terminal, which
// also keeps a NUL from ending it.
std::string shownLabel(const std::string& label) {
  return drawable(withControlBytesEscaped(label));
}

std::string measuredText(const Comparison& comparison) {
  if (!comparison.first_measured_on) return "";
  if (*comparison.first_measured_on == *comparison.last_measured_on) {
    return formatted(tr("measured on %s"), comparison.first_measured_on->c_str());
  }
  return formatted(tr("measured from %s to %s"), comparison.first_measured_on->c_str(),
                   comparison.last_measured_on->c_str());
}

std::string titleOf(const Comparison& comparison) {
  return formatted(tr("Speed compared with %s, %s"),
                   shownLabel(comparison.baselineEntry().label).c_str(),
                   comparison.compared_on.c_str());
}

std::string subtitleOf(const Comparison& comparison) {
  std::string subtitle =
      formatted(trPlural("%lu entry from %lu files", "%lu entries from %lu files",
                         static_cast<unsigned long>(comparison.entries.size())),
                static_cast<unsigned long>(comparison.entries.size()),
                static_cast<unsigned long>(comparison.files));
  if (const std::string measured = measuredText(comparison); !measured.empty()) {
    subtitle += " \u00B7 " + measured;
  }
  subtitle += " \u00B7 " +
              (comparison.unit == CompareUnit::Runs
                   ? formatted(tr("Mann-Whitney U test over runs, significant when p < %g"),
                               comparison.alpha)
                   : formatted(tr("Welch's t-test of the sittings' levels, or paired where "
                                  "invocations alternate; the whole run significant when p < %g, "
                                  "a phase when p < %g"),
                               comparison.alpha, comparison.alpha / kPhaseFamily));
  return subtitle;
}

void drawHeader(ChartPainter& painter, const Comparison& comparison) {
  painter.font(22, true);
  painter.text(kMarginPx, kTitleBaselinePx,
               painter.fitted(titleOf(comparison), kChartWidthPx - 2 * kMarginPx), kInk);
  painter.font(13);
  painter.text(kMarginPx, kSubtitleBaselinePx, subtitleOf(comparison), kQuietInk);
}

// The key to the bars, in one line. The whiskers are at each verdict's own level: 1 - alpha
// for the whole run and 1 - alpha / 4 for a phase, one of a family of four; by runs they are
// the medians' 95 % intervals.
void drawKey(ChartPainter& painter, const Comparison& comparison) {
  constexpr double kSwatchWidthPx = 26;
  constexpr double kSwatchHeightPx = 12;
  const double top = kKeyBaselinePx - 10;
  double x = kMarginPx;
  painter.font(12);
  const auto label = [&](const std::string& text) {
    painter.text(x, kKeyBaselinePx, text, kInk);
    x += painter.width(text) + 22;
  };
  const auto swatch = [&](ChartColour fill, const std::string& text) {
    painter.rectangle(x, top, kSwatchWidthPx, kSwatchHeightPx, fill);
    x += kSwatchWidthPx + 6;
    label(text);
  };
  swatch(kBaselineBar, tr("baseline"));
  swatch(kFasterBar, tr("faster"));
  swatch(kSlowerBar, tr("slower"));
  painter.hatched(x, top, kSwatchWidthPx, kSwatchHeightPx);
  x += kSwatchWidthPx + 6;
  label(tr("~ not significant"));
  painter.outline(x, top, kSwatchWidthPx, kSwatchHeightPx, kQuietInk);
  x += kSwatchWidthPx + 6;
  label(tr("? one sitting: no verdict"));
  const double middle = top + kSwatchHeightPx / 2;
  painter.line(x, middle, x + kSwatchWidthPx, middle, 1.5, kInk);
  painter.line(x, middle - 4, x, middle + 4, 1.5, kInk);
  painter.line(x + kSwatchWidthPx, middle - 4, x + kSwatchWidthPx, middle + 4, 1.5, kInk);
  x += kSwatchWidthPx + 6;
  label(comparison.unit == CompareUnit::Runs
            ? formatted(tr("%d %% interval of the ratio"), 95)
            : formatted(tr("interval of the ratio: %g %%, a phase's %g %%"),
                        100 * (1 - comparison.alpha), 100 * (1 - comparison.alpha / kPhaseFamily)));
}

// Every other row shaded across the labels and the groups, so that a row is easy to follow.
void drawRowShades(ChartPainter& painter, const ChartLayout& layout) {
  for (std::size_t row = 1; row < layout.rows; row += 2) {
    painter.rectangle(kMarginPx, kChartRowsTopPx + layout.pitch * static_cast<double>(row),
                      kChartWidthPx - 2 * kMarginPx, layout.pitch, kRowShade);
  }
}

void drawLabels(ChartPainter& painter, const Comparison& comparison, const ChartLayout& layout) {
  const double right = kMarginPx + kLabelColumnPx - 12;
  const double room = kLabelColumnPx - 12;
  for (std::size_t row = 0; row < layout.rows; ++row) {
    const ComparisonEntry& entry = comparison.entries[row];
    const double baseline_y = kChartRowsTopPx + layout.pitch * (static_cast<double>(row) + 0.5) +
                              layout.label_font * 0.36;
    painter.font(layout.label_font, entry.baseline);
    std::string text = shownLabel(entry.label);
    if (entry.baseline) {
      std::string mark = " ";  // appended: GCC 12 warns (-Wrestrict) of " " + string
      mark += tr("(baseline)");
      text = painter.fittedInMiddle(text, room - painter.width(mark)) + mark;
    } else {
      text = painter.fittedInMiddle(text, room);
    }
    painter.textEndingAt(right, baseline_y, text, kInk);
  }
}

void drawGroupHeading(ChartPainter& painter, const ChartLayout& layout, const std::string& name,
                      int k) {
  // "Phase 1: Calculations" on two lines, "Phase 1" over "Calculations".
  const std::size_t colon = name.find(": ");
  const double x = layout.zeroOf(k);
  const double room = layout.group_width - kGroupGapPx;
  painter.font(13, true);
  if (colon == std::string::npos) {
    painter.text(x, kHeadingBaselinePx + 8, painter.fitted(name, room), kInk);
    return;
  }
  painter.text(x, kHeadingBaselinePx, painter.fitted(name.substr(0, colon), room), kInk);
  painter.font(13);
  painter.text(x, kHeadingBaselinePx + 17, painter.fitted(name.substr(colon + 2), room), kInk);
}

void drawGrid(ChartPainter& painter, const ChartLayout& layout, int k) {
  const double zero = layout.zeroOf(k);
  const double bottom = layout.rowsBottom();
  painter.font(11);
  for (double tick = 0; tick <= layout.axis.end + 1e-9; tick += layout.axis.step) {
    const double x = std::round(zero + layout.lengthOf(tick)) + 0.5;
    if (tick > 0) painter.line(x, kChartRowsTopPx - 4, x, bottom, 1, kGrid);
    painter.textCentredOn(x, bottom + 16, formatted("%g", tick), kQuietInk);
  }
  painter.line(zero + 0.5, kChartRowsTopPx - 4, zero + 0.5, bottom + 4, 1, kQuietInk);
  // The baseline's own speed, against which a bar is longer or shorter.
  const double one = std::round(zero + layout.lengthOf(1)) + 0.5;
  painter.line(one, kChartRowsTopPx - 4, one, bottom, 1, kQuietInk, true);
}

void drawBar(ChartPainter& painter, const ChartBar& bar, const ChartLayout& layout, int k,
             std::size_t row) {
  const double zero = layout.zeroOf(k);
  const double top = std::floor(kChartRowsTopPx + layout.pitch * static_cast<double>(row) +
                                (layout.pitch - layout.bar_height) / 2);
  const double middle = top + layout.bar_height / 2;
  // At least a sliver, so that a very slow entry still shows a bar, and no further than the
  // figures' room.
  const double limit = layout.axis_length + kValueRoomPx / 3;
  const double length = std::clamp(layout.lengthOf(bar.ratio), 2.0, limit);
  switch (bar.verdict) {
    case BarVerdict::NoVerdict:
      painter.outline(zero + 1, top, length - 1, layout.bar_height, kQuietInk);
      break;
    case BarVerdict::NotSignificant:
      painter.hatched(zero + 1, top, length - 1, layout.bar_height);
      break;
    case BarVerdict::Baseline:
    case BarVerdict::Faster:
    case BarVerdict::Slower:
      painter.rectangle(zero + 1, top, length - 1, layout.bar_height,
                        bar.verdict == BarVerdict::Baseline ? kBaselineBar
                        : bar.verdict == BarVerdict::Faster ? kFasterBar
                                                            : kSlowerBar);
      break;
  }
  double end = zero + length;
  if (bar.low && bar.high) {
    const double low = zero + std::min(limit, layout.lengthOf(*bar.low));
    const double high = zero + std::min(limit, layout.lengthOf(*bar.high));
    const double cap = layout.bar_height * 0.35;
    painter.line(low, middle, high, middle, 1.5, kInk);
    painter.line(low, middle - cap, low, middle + cap, 1.5, kInk);
    // A whisker cut at the edge has no end mark there.
    if (high < zero + limit) painter.line(high, middle - cap, high, middle + cap, 1.5, kInk);
    end = std::max(end, high);
  }
  if (bar.verdict == BarVerdict::Baseline) return;  // its ratio is 1 by definition
  // The figure at the bar, bold where it is a significant difference.
  const bool tested = bar.verdict == BarVerdict::Faster || bar.verdict == BarVerdict::Slower;
  painter.font(layout.value_font, tested);
  const std::string value = (bar.verdict == BarVerdict::NoVerdict        ? "? "
                             : bar.verdict == BarVerdict::NotSignificant ? "~ "
                                                                         : "") +
                            ratioText(bar.ratio);
  const double right_edge = layout.groupLeft(k) + layout.group_width - 2;
  const double x = std::min(end + 4, right_edge - painter.width(value));
  painter.text(x, middle + layout.value_font * 0.36, value, kInk);
}

void drawAxisTitle(ChartPainter& painter, const Comparison& comparison, const ChartLayout& layout) {
  painter.font(12);
  const std::string baseline = shownLabel(comparison.baselineEntry().label);
  const std::string title =
      comparison.unit == CompareUnit::Runs
          ? formatted(tr("Speed ratio to %s: the baseline's median time over the entry's, above "
                         "1 faster"),
                      baseline.c_str())
          : formatted(tr("Speed ratio to %s: the geometric mean of the baseline's invocation "
                         "medians over the entry's, above 1 faster"),
                      baseline.c_str());
  const double left = kMarginPx + kLabelColumnPx;
  painter.textCentredOn(left + (kChartWidthPx - kMarginPx - left) / 2, layout.rowsBottom() + 40,
                        painter.fitted(title, kChartWidthPx - kMarginPx - left), kQuietInk);
}

}  // namespace

void drawChartOn(ChartPainter& painter, const Comparison& comparison) {
  const std::vector<ChartGroup> groups = chartGroupsOf(comparison);
  const ChartLayout layout = chartLayoutFor(comparison.entries.size(), groups);
  painter.rectangle(0, 0, kChartWidthPx, chartHeightPx(layout.rows), kWhite);
  drawHeader(painter, comparison);
  drawKey(painter, comparison);
  drawRowShades(painter, layout);
  drawLabels(painter, comparison, layout);
  for (int k = 0; k < layout.groups; ++k) {
    const ChartGroup& group = groups[static_cast<std::size_t>(k)];
    drawGroupHeading(painter, layout, group.heading, k);
    drawGrid(painter, layout, k);
    for (std::size_t row = 0; row < layout.rows; ++row) {
      if (group.bars[row]) drawBar(painter, *group.bars[row], layout, k, row);
    }
  }
  drawAxisTitle(painter, comparison, layout);
}

std::string drawChart(const Comparison& comparison, ChartFormat format) {
  const int height_px = chartHeightPx(comparison.entries.size());
  if (format == ChartFormat::Svg) {
    // Laid out by the font's own widths, which are cairo's too, so that the SVG is the same
    // picture wherever it is written.
    const DejaVuSansWidths metrics;
    SvgChartPainter painter(metrics, kChartWidthPx, height_px, titleOf(comparison),
                            subtitleOf(comparison));
    drawChartOn(painter, comparison);
    return painter.finished();
  }
  return drawWithCairo(format, kChartWidthPx, height_px, titleOf(comparison),
                       [&](ChartPainter& painter) { drawChartOn(painter, comparison); });
}

}  // namespace nopeustesti
