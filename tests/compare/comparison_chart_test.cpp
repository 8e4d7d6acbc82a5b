// The chart, drawn as PNG and read back through libpng: its size, and bars whose lengths follow
// the speed ratios. The machines are those of comparison_test.cpp: B twice as fast as the
// baseline A, C 0.8 times as fast, D not significantly different; all phases in one ratio.
#include "compare/comparison_chart.h"
#include "compare/timed_fixtures.h"

#include <cairo.h>
#include <dlfcn.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compare/cairo_chart_painter.h"
#include "compare/chart_groups.h"
#include "compare/chart_layout.h"
#include "compare/svg_font_widths.h"
#include "support/export_file.h"
#include "support/png_reader.h"
#include "support/well_formed_xml.h"
#include "text/cp437.h"

namespace nopeustesti::testing {
namespace {

// cairo and fontconfig keep the fonts they have opened in caches of their own for as long as
// the process lives, which LeakSanitizer counts as leaks; they are let go once the tests of
// this program (the charts here and in compare_mode_test.cpp) are done.
class FontCachesReleased : public ::testing::Environment {
 public:
  void TearDown() override {
    cairo_debug_reset_static_data();
    // fontconfig is cairo's, not linked to the tests: it is found where cairo loaded it.
    using Fini = void (*)();
    if (const auto fini = reinterpret_cast<Fini>(::dlsym(RTLD_DEFAULT, "FcFini"))) fini();
  }
};
[[maybe_unused]] const ::testing::Environment* const kFontCachesReleased =
    ::testing::AddGlobalTestEnvironment(new FontCachesReleased);

MeasurementExport machine(const std::string& host, const std::vector<double>& times_ms) {
  return parseExport(exportJson(machineExport(host, std::nullopt, times_ms)), host + ".json");
}

const MeasurementExport kA = machine("kone-a", spreadTimes(100, 1, 10));
const MeasurementExport kB = machine("kone-b", spreadTimes(50, 0.5, 10));
const MeasurementExport kC = machine("kone-c", spreadTimes(125, 1.25, 10));
const MeasurementExport kD = machine("kone-d", spreadTimes(100.5, 1, 10));

// The same export made three hours later: a sitting of its own.
MeasurementExport later(MeasurementExport exported) {
  exported.timestamp = "2026-12-25T05:40:00Z";
  exported.invocation_timestamps = {exported.timestamp};
  return exported;
}

// Each machine measured in two invocations alike, so that every entry has a verdict: B and C
// differ from A, D's half a per cent lies within the least spread the test assumes.
Comparison comparisonOf(const std::vector<MeasurementExport>& exports) {
  std::vector<MeasurementExport> twice;
  for (const MeasurementExport& exported : exports) {
    twice.push_back(exported);
    twice.push_back(later(exported));
  }
  return compareExports(twice, {.compared_on = "2026-12-25"});
}

Comparison singleInvocationsOf(const std::vector<MeasurementExport>& exports) {
  return compareExports(exports, {.compared_on = "2026-12-25"});
}

DecodedPng pngOf(const Comparison& comparison) {
  const std::optional<DecodedPng> png = decodePng(drawChart(comparison, ChartFormat::Png));
  if (!png) throw std::runtime_error("libpng cannot read the chart");
  return *png;
}

bool is(const std::uint8_t* pixel, ChartColour colour) {
  return pixel[0] == colour.r && pixel[1] == colour.g && pixel[2] == colour.b;
}

struct ColourRun {
  int x = 0;
  int length = 0;
};

// The runs of one colour along the line y, of at least five pixels: the smoothed edges of the
// texts hold a few pixels of any grey, never so many in a row.
std::vector<ColourRun> runsAt(const DecodedPng& png, int y, ChartColour colour) {
  std::vector<ColourRun> runs;
  for (int x = 0; x < png.width; ++x) {
    if (!is(png.at(x, y), colour)) continue;
    ColourRun run{x, 0};
    while (x < png.width && is(png.at(x, y), colour)) ++x, ++run.length;
    if (run.length >= 5) runs.push_back(run);
  }
  return runs;
}

// The first line of a row's band where a bar of the colour begins: the bars' top edge, above
// the whiskers' end marks.
std::optional<int> barTopIn(const DecodedPng& png, int row, int pitch, ChartColour colour) {
  for (int y = kChartRowsTopPx + row * pitch; y < kChartRowsTopPx + (row + 1) * pitch; ++y) {
    if (!runsAt(png, y, colour).empty()) return y;
  }
  return std::nullopt;
}

std::vector<ColourRun> barsOfRow(const DecodedPng& png, int row, int pitch, ChartColour colour) {
  const std::optional<int> top = barTopIn(png, row, pitch, colour);
  return top ? runsAt(png, *top, colour) : std::vector<ColourRun>{};
}

int pixelsInRow(const DecodedPng& png, int row, int pitch, ChartColour colour) {
  int count = 0;
  for (int y = kChartRowsTopPx + row * pitch; y < kChartRowsTopPx + (row + 1) * pitch; ++y) {
    for (int x = 0; x < png.width; ++x) count += is(png.at(x, y), colour);
  }
  return count;
}

TEST(ComparisonChart, TakesItsFormatFromTheFileName) {
  const struct {
    const char* path;
    std::optional<ChartFormat> format;
  } cases[] = {{"vertailu.png", ChartFormat::Png}, {"kuvat/vertailu.svg", ChartFormat::Svg},
               {"vertailu.pdf", ChartFormat::Pdf}, {"VERTAILU.PNG", ChartFormat::Png},
               {"a.b.Svg", ChartFormat::Svg},      {"vertailu.gif", std::nullopt},
               {"vertailu", std::nullopt},         {"kuvat.png/vertailu", std::nullopt},
               {"vertailu.png.tmp", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(chartFormatFor(c.path), c.format) << c.path;
}

// 224 pixels besides the rows; rows of 36 up to 10 entries, then 360 / entries down to 14.
TEST(ComparisonChart, GrowsARowAnEntry) {
  const std::pair<std::size_t, int> heights[] = {{1, 260},    {2, 296},   {3, 332},  {10, 584},
                                                 {12, 584},   {20, 584},  {25, 574}, {26, 588},
                                                 {300, 4424}, {400, 5824}};
  for (const auto& [entries, height] : heights) {
    EXPECT_EQ(chartHeightPx(entries), height) << entries << " entries";
  }
}

TEST(ComparisonChart, IsAPngOfItsSize) {
  for (const std::size_t entries : {2u, 3u, 12u}) {
    std::vector<MeasurementExport> exports;
    for (std::size_t k = 0; k < entries; ++k) {
      exports.push_back(machine("kone" + std::to_string(k), spreadTimes(100 + k, 1, 10)));
    }
    const DecodedPng png = pngOf(comparisonOf(exports));
    EXPECT_EQ(png.width, 1400) << entries;
    EXPECT_EQ(png.height, chartHeightPx(entries)) << entries;
  }
}

TEST(ComparisonChart, DrawsBarsAsLongAsTheRatios) {
  const DecodedPng png = pngOf(comparisonOf({kA, kB, kC}));
  ASSERT_EQ(png.height, 332);
  const int pitch = 36;
  const std::vector<ColourRun> a = barsOfRow(png, 0, pitch, kBaselineBar);
  const std::vector<ColourRun> b = barsOfRow(png, 1, pitch, kFasterBar);
  const std::vector<ColourRun> c = barsOfRow(png, 2, pitch, kSlowerBar);
  // One bar in each group: the four phases and the whole run.
  ASSERT_EQ(a.size(), 5u);
  ASSERT_EQ(b.size(), 5u);
  ASSERT_EQ(c.size(), 5u);
  for (std::size_t group = 0; group < 5; ++group) {
    // From one zero in each group, and as long as the ratio to within the pixel of its end.
    EXPECT_EQ(b[group].x, a[group].x) << group;
    EXPECT_EQ(c[group].x, a[group].x) << group;
    EXPECT_GT(a[group].length, 30) << group;
    EXPECT_NEAR(b[group].length, 2 * a[group].length, 2) << group;
    EXPECT_NEAR(c[group].length, 0.8 * a[group].length, 2) << group;
    if (group > 0) {
      EXPECT_GT(a[group].x, a[group - 1].x + b[group - 1].length);
    }
  }
  // One scale for every group.
  for (std::size_t group = 1; group < 5; ++group) EXPECT_EQ(a[group].length, a[0].length);
}

TEST(ComparisonChart, HatchesTheBarsOfDifferencesThatAreNotSignificant) {
  const DecodedPng png = pngOf(comparisonOf({kA, kB, kD}));
  const int pitch = 36;
  // D's bars are of the colour of no significant difference, with the hatch across them.
  EXPECT_EQ(pixelsInRow(png, 2, pitch, kFasterBar), 0);
  EXPECT_EQ(pixelsInRow(png, 2, pitch, kSlowerBar), 0);
  EXPECT_GT(pixelsInRow(png, 2, pitch, kNotSignificantBar), 1000);
  EXPECT_GT(pixelsInRow(png, 2, pitch, kHatch), 200);
  // B's are plain.
  EXPECT_TRUE(barsOfRow(png, 1, pitch, kNotSignificantBar).empty());
  EXPECT_EQ(barsOfRow(png, 1, pitch, kFasterBar).size(), 5u);
}

TEST(ComparisonChart, DrawsTheBarsOfASingleInvocationHollow) {
  const DecodedPng png = pngOf(singleInvocationsOf({kA, kB}));
  const int pitch = 36;
  // B has no verdict: no fill of any kind, its bars only outlined (a few pixels of the grey
  // tones are the edges of its figures' letters).
  EXPECT_EQ(pixelsInRow(png, 1, pitch, kFasterBar), 0);
  EXPECT_LT(pixelsInRow(png, 1, pitch, kNotSignificantBar), 50);
  EXPECT_LT(pixelsInRow(png, 1, pitch, kHatch), 50);
  EXPECT_GT(pixelsInRow(png, 1, pitch, ChartColour{0x4D, 0x4D, 0x4D}), 400);
  // The baseline keeps its bar.
  EXPECT_EQ(barsOfRow(png, 0, pitch, kBaselineBar).size(), 5u);
}

TEST(ComparisonChart, KeepsEveryRowOfAFleetApart) {
  // The baseline, and 299 machines each a little slower than the one before, all wholly
  // slower than the baseline.
  std::vector<MeasurementExport> fleet{machine("kone0", spreadTimes(100, 1, 10))};
  for (int k = 1; k < 300; ++k) {
    fleet.push_back(machine("kone" + std::to_string(k), spreadTimes(110 + 0.7 * k, 1, 10)));
  }
  const DecodedPng png = pngOf(comparisonOf(fleet));
  ASSERT_EQ(png.height, 4424);
  const int pitch = 14;
  EXPECT_EQ(barsOfRow(png, 0, pitch, kBaselineBar).size(), 5u);
  int previous_length = 1 << 30;
  for (int row = 1; row < 300; ++row) {
    const std::vector<ColourRun> bars = barsOfRow(png, row, pitch, kSlowerBar);
    ASSERT_EQ(bars.size(), 5u) << "row " << row;
    // Slower and slower down the rows.
    EXPECT_LE(bars[4].length, previous_length) << "row " << row;
    previous_length = bars[4].length;
  }
}

TEST(ComparisonChart, KeepsBarsOfRatiosPastAnyScaleInTheirGroups) {
  // Runs of 10^-310 ms: a ratio past what a double holds, which no scale takes in. The chart is
  // still drawn, and each of the bars stops within its group (a fifth of the 1114 pixels right
  // of the labels), five of them apart.
  // The reader refuses such times, so they are made here: the chart must stand whatever
  // exports it is given.
  MeasurementExport tiny = machine("kone-x", spreadTimes(1, 0.1, 10));
  for (auto& samples : tiny.samples_ms) {
    for (double& sample : samples) sample *= 1e-310;
  }
  for (auto& medians : tiny.invocation_medians_ms) {
    for (double& figure : medians) figure *= 1e-310;
  }
  const DecodedPng png = pngOf(comparisonOf({kA, tiny, kB}));
  EXPECT_EQ(png.height, chartHeightPx(3));
  const std::vector<ColourRun> x = barsOfRow(png, 1, 36, kFasterBar);
  ASSERT_EQ(x.size(), 5u);
  for (const ColourRun& bar : x) EXPECT_LT(bar.length, 1114 / 5) << bar.x;
}

MeasurementExport describedAs(MeasurementExport exported, const std::string& description) {
  exported.description = description;
  return exported;
}

// Any text a file may hold, as the baseline's label in the title, the axis and a row: the
// noncharacters that cairo refused (and with them the whole chart) drawn as U+FFFD, control
// characters and malformed bytes written out as a terminal shows them; a NUL would have ended
// cairo's string.
TEST(ComparisonChart, DrawsALabelOfAnyText) {
  const struct {
    const char* name;
    std::string label;
    std::string drawn_as;
  } cases[] = {
      {"noncharacters", "Kone \xef\xbf\xbe \xef\xb7\x90 \xf4\x8f\xbf\xbf \xef\xb7\xaf",
       "Kone \xef\xbf\xbd \xef\xbf\xbd \xef\xbf\xbd \xef\xbf\xbd"},
      {"controls", std::string("Ko\0ne\033[2J\xc2\x9b", 11), "Ko\\000ne\\033[2J\\302\\233"},
      {"malformed", "Kone\xff\xc3", "Kone\\377\\303"}};
  for (const auto& c : cases) {
    const Comparison hostile = comparisonOf({describedAs(kA, c.label), kB});
    const Comparison plain = comparisonOf({describedAs(kA, c.drawn_as), kB});
    EXPECT_EQ(drawChart(hostile, ChartFormat::Png), drawChart(plain, ChartFormat::Png)) << c.name;
    const std::string svg = drawChart(hostile, ChartFormat::Svg);
    EXPECT_EQ(svg, drawChart(plain, ChartFormat::Svg)) << c.name;
    EXPECT_EQ(xmlFaultsIn(svg), std::nullopt) << c.name;
    EXPECT_NO_THROW(drawChart(hostile, ChartFormat::Pdf)) << c.name;
  }
}

// A hundred machines in exports of schema 2, three invocations each, none of them significantly
// apart from the baseline: every bar hatched and whiskered, the heaviest SVG a fleet this size
// makes, and labels long enough to be shortened.
Comparison hundredMachinesOfSchema2() {
  std::vector<MeasurementExport> exports;
  for (int k = 0; k < 100; ++k) {
    const double level = 100 + 0.2 * (k % 3);
    std::vector<std::vector<double>> invocations;
    for (const double shift : {0.0, 1.5, -1.0}) {
      invocations.push_back(spreadTimes(level + shift, 0.5, 20));
    }
    const std::string host = "kone" + std::to_string(k);
    // Its invocations an hour apart, each a sitting of its own.
    exports.push_back(parseExport(
        invocationsHourly(invocationsExportJson(host,
                                                "Ty\u00F6asema " + std::to_string(k) + " (" + host +
                                                    "-20270102T1610-luokka-B.json)",
                                                invocations),
                          k % 20),
        host + ".json"));
  }
  return compareExports(exports, {.compared_on = "2027-01-03"});
}

TEST(ComparisonChart, AnSvgOfAHundredEntriesStaysSmall) {
  const Comparison comparison = hundredMachinesOfSchema2();
  ASSERT_EQ(comparison.entries.size(), 100u);
  ASSERT_FALSE(comparison.entries[1].figures[kPhaseCount].significant.value_or(true));
  const std::string svg = drawChart(comparison, ChartFormat::Svg);
  EXPECT_LT(svg.size(), 300'000u);
}

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// The SVG holds its texts as text, in the order drawn: a label from a file with markup, quotes,
// letters beyond ASCII and a control byte is there to be found, escaped as XML needs and its
// control written out as the PNG shows it, in a document that libxml2 reads.
TEST(ComparisonChart, WritesTheSvgsTextsAsText) {
  const std::string label = "<A> & \"B\" 'C' \u00E4\u00F6 \u4E2D\x01";
  const Comparison comparison =
      comparisonOf({describedAs(kA, label), describedAs(kB, label + " 2"), kC});
  const std::string svg = drawChart(comparison, ChartFormat::Svg);
  EXPECT_EQ(xmlFaultsIn(svg), std::nullopt);
  const std::string written = "&lt;A&gt; &amp; &quot;B&quot; 'C' \u00E4\u00F6 \u4E2D\\001";
  EXPECT_NE(svg.find("<title>Speed compared with " + written + ", 2026-12-25</title>"),
            std::string::npos)
      << svg.substr(0, 600);
  EXPECT_NE(svg.find("<desc>3 entries from 6 files"), std::string::npos);
  EXPECT_NE(svg.find("text-anchor=\"end\">" + written + " 2</text>"), std::string::npos);
  EXPECT_NE(svg.find(">kone-c</text>"), std::string::npos);
  EXPECT_NE(svg.find(">Phase 1</text>"), std::string::npos);
  EXPECT_NE(svg.find(">2.00</text>"), std::string::npos);
  // No glyph drawn as an outline: cairo's own SVG held every character as a <symbol>.
  EXPECT_EQ(svg.find("<symbol"), std::string::npos);
  EXPECT_EQ(svg.find("glyph"), std::string::npos);
  EXPECT_NE(svg.find("font-family=\"'DejaVu Sans', Verdana, Arial, sans-serif\""),
            std::string::npos);
}

// The SVG's bars of no significant difference (D's five and the key's) fill with one pattern.
TEST(ComparisonChart, HatchesTheSvgsBarsWithAPattern) {
  const std::string svg = drawChart(comparisonOf({kA, kB, kD}), ChartFormat::Svg);
  EXPECT_EQ(occurrences(svg, "<pattern "), 1u);
  EXPECT_EQ(occurrences(svg, "fill=\"url(#hatch)\""), 6u);
  // B's five bars and the key's swatch are plain.
  EXPECT_EQ(occurrences(svg, "fill=\"#0072b2\""), 6u);
}

// The SVG is laid out by a table of DejaVu Sans, the PNG by cairo: the two measure every
// character of the table alike, plain and bold, and a text as the sum of its characters (cairo
// does not kern).
TEST(ComparisonChart, LaysTheSvgOutByCairosWidths) {
  using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
  using Context = std::unique_ptr<cairo_t, decltype(&cairo_destroy)>;
  const Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 10, 10),
                        cairo_surface_destroy);
  const Context cr(cairo_create(surface.get()), cairo_destroy);
  CairoChartPainter cairo(cr.get());
  const DejaVuSansWidths table;
  for (const bool bold : {false, true}) {
    cairo.font(13, bold);
    for (const FontWidthRange& range : kDejaVuSansRanges) {
      for (char32_t c = range.first; c <= range.last; ++c) {
        std::string character;
        appendUtf8(character, c);
        ASSERT_NEAR(table.width(character, 13, bold), cairo.width(character), 1e-9)
            << "U+" << std::hex << static_cast<unsigned>(c) << (bold ? " bold" : "");
      }
    }
    for (const std::string text :
         {"AV Ty\u00F6kone 7 (kone-a-20270102T1610.json) \u00B7 ~ 1.00 \u2026 \u00C5\u00E4\u00F6",
          "Nopeus verrattuna: \u0394 \u0416 \u1EA0 \u20AC 95 %"}) {
      EXPECT_NEAR(table.width(text, 13, bold), cairo.width(text), 1e-9) << text;
    }
  }
}

TEST(ComparisonChart, IsAnSvgOrAPdfOfItsSize) {
  const Comparison comparison = comparisonOf({kA, kB, kC});
  const std::string svg = drawChart(comparison, ChartFormat::Svg);
  EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
  EXPECT_NE(svg.find("width=\"1400px\" height=\"332px\""), std::string::npos) << svg.substr(0, 300);
  // A PDF of the same picture at 96 pixels to the inch: 1400 * 3 / 4 by 332 * 3 / 4 points.
  const std::string pdf = drawChart(comparison, ChartFormat::Pdf);
  EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
  EXPECT_NE(pdf.find("/MediaBox [ 0 0 1050 249 ]"), std::string::npos);
  EXPECT_NE(pdf.rfind("%%EOF"), std::string::npos);
}

}  // namespace
}  // namespace nopeustesti::testing

namespace nopeustesti::testing {
namespace {

MeasurementExport withCopiesOf(const std::string& host, const std::vector<double>& times_ms,
                               int jobs, double copies_ms) {
  return parseExport(withCopies(exportJson(machineExport(host, std::nullopt, times_ms)), jobs,
                                copies_ms, jobs * 0.8),
                     host + ".json");
}

// Exports with copies add a group of all copies' whole run, where the entries without copies
// have no bar; the other groups narrow to make room for it.
TEST(ComparisonChart, GivesAllCopiesAtOnceAGroupOfTheirOwn) {
  const std::vector<MeasurementExport> exports{
      withCopiesOf("kone-a", spreadTimes(100, 1, 10), 4, 120),
      withCopiesOf("kone-b", spreadTimes(50, 0.5, 10), 4, 60),
      kC,
      later(withCopiesOf("kone-a", spreadTimes(100, 1, 10), 4, 121)),
      later(withCopiesOf("kone-b", spreadTimes(50, 0.5, 10), 4, 60.5)),
      later(kC),
  };
  const Comparison comparison = compareExports(exports, {.compared_on = "2026-12-25"});
  ASSERT_EQ(chartGroupsOf(comparison).size(), kFigureCount + 1u);
  const DecodedPng png = pngOf(comparison);
  const int pitch = 36;
  const std::vector<ColourRun> a = barsOfRow(png, 0, pitch, kBaselineBar);
  const std::vector<ColourRun> b = barsOfRow(png, 1, pitch, kFasterBar);
  ASSERT_EQ(a.size(), 6u);
  ASSERT_EQ(b.size(), 6u);
  EXPECT_EQ(barsOfRow(png, 2, pitch, kSlowerBar).size(), 5u);
  // B's copies do the same work in half the time: twice A's bar, from the same zero.
  EXPECT_EQ(b[5].x, a[5].x);
  EXPECT_NEAR(b[5].length, 2 * a[5].length, 2);
  // Without copies the chart keeps its five groups, a little wider.
  const std::vector<ColourRun> five =
      barsOfRow(pngOf(comparisonOf({kA, kB})), 0, pitch, kBaselineBar);
  ASSERT_EQ(five.size(), 5u);
  EXPECT_GT(five[1].x - five[0].x, a[1].x - a[0].x);
}

// Labels too long for the label column keep their start and their end, so that two files of
// one machine, named apart only at the end, stay two rows.
TEST(ComparisonChart, ShortensLabelsFromTheMiddle) {
  using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
  using Context = std::unique_ptr<cairo_t, decltype(&cairo_destroy)>;
  const Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 10, 10),
                        cairo_surface_destroy);
  const Context cr(cairo_create(surface.get()), cairo_destroy);
  CairoChartPainter painter(cr.get());
  painter.font(13);
  const double room = kLabelColumnPx - 12;
  const std::string first = "Kone A (vm-A-20270102T1610-tyoasema-numero-7.json)";
  const std::string second = "Kone A (vm-A-20270102T1610-tyoasema-numero-8.json)";
  ASSERT_GT(painter.width(first), room) << "the labels must be too long for the test";
  // Cut from the end, the two read alike; that is what the middle cut is for.
  ASSERT_EQ(painter.fitted(first, room), painter.fitted(second, room));

  const std::string shown_first = painter.fittedInMiddle(first, room);
  const std::string shown_second = painter.fittedInMiddle(second, room);
  EXPECT_LE(painter.width(shown_first), room);
  EXPECT_LE(painter.width(shown_second), room);
  EXPECT_NE(shown_first, shown_second);
  for (const std::string& shown : {shown_first, shown_second}) {
    EXPECT_TRUE(shown.starts_with("Kone A (vm-A-")) << shown;
    EXPECT_TRUE(shown.ends_with(".json)")) << shown;
    EXPECT_NE(shown.find("\u2026"), std::string::npos) << shown;
  }
  // The two keep their differing times when the cut falls between the start and the end.
  const std::string short_first = "Kone A (vm-A-20270102T1610.json)";
  EXPECT_EQ(painter.fittedInMiddle(short_first, painter.width(short_first)), short_first);
  const std::string tight = painter.fittedInMiddle(short_first, painter.width(short_first) - 1);
  EXPECT_TRUE(tight.starts_with("Kone A")) << tight;
  EXPECT_TRUE(tight.ends_with("1610.json)")) << tight;

  // Characters of several bytes are kept or cut whole, and nothing fits in no room.
  const std::string finnish = "Työasema äöå äöå äöå äöå äöå äöå äöå äöå äöå äöå äöå äöå (ö.json)";
  const std::string shown_finnish = painter.fittedInMiddle(finnish, room);
  std::size_t i = 0;
  while (i < shown_finnish.size()) ASSERT_TRUE(decodeUtf8(shown_finnish, i)) << shown_finnish;
  EXPECT_TRUE(shown_finnish.ends_with("(ö.json)")) << shown_finnish;
  EXPECT_EQ(painter.fittedInMiddle(first, 0), "\u2026");
}

}  // namespace
}  // namespace nopeustesti::testing
