// The SVG written as text, without cairo: its escaping, its numbers, its elements, and the
// widths of DejaVu Sans it is laid out by.
#include "compare/svg_chart_painter.h"

#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "compare/svg_font_widths.h"
#include "compare/svg_text.h"
#include "support/well_formed_xml.h"

namespace nopeustesti::testing {
namespace {

// The text is appended to an empty string, so the result holds nothing but what appendXmlText
// wrote for it.
std::string xmlText(std::string_view text) {
  std::string xml;
  appendXmlText(xml, text);
  return xml;
}

// Characters that XML cannot hold become U+FFFD instead of being dropped. A well-formed but
// unwanted character gives one, however many bytes it has: C2 85 is two bytes and one U+FFFD.
// Malformed input gives one for each byte, so the three bytes of the surrogate give three. Tab and
// line feed pass through, while carriage return is replaced.
TEST(SvgText, WritesAnyTextAsCharactersXmlHolds) {
  const struct {
    const char* what;
    // A std::string rather than a pointer, because one case has a NUL in the middle and needs its
    // length of 10 given. The split literals there and below keep a hex escape from taking the
    // following letter as another of its digits.
    std::string text;
    std::string written;
  } cases[] = {
      {"markup", "<a href=\"x\">&amp;</a> ]]>",
       "&lt;a href=&quot;x&quot;&gt;&amp;amp;&lt;/a&gt; ]]&gt;"},
      {"apostrophes and letters", "'Työkone' 中 \xF0\x9F\x9A\x80", "'Työkone' 中 \xF0\x9F\x9A\x80"},
      {"tab and line feed", "a\tb\nc", "a\tb\nc"},
      {"C0 controls and NUL",
       std::string("a\x01"
                   "b\0c\x1B[2J\r",
                   10),
       "a\uFFFDb\uFFFDc\uFFFD[2J\uFFFD"},
      {"DEL and C1",
       "a\x7F"
       "b\xC2\x85"
       "c\xC2\x9B",
       "a\uFFFDb\uFFFDc\uFFFD"},
      {"noncharacters", "\xEF\xBF\xBE \xEF\xBF\xBF \xEF\xB7\x90 \xF0\x9F\xBF\xBF",
       "\uFFFD \uFFFD \uFFFD \uFFFD"},
      {"malformed",
       "a\xFF"
       "b\xC3",
       "a\uFFFDb\uFFFD"},
      {"a surrogate, byte by byte", "\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},
  };
  for (const auto& c : cases) EXPECT_EQ(xmlText(c.text), c.written) << c.what;
}

// Halves round away from zero: 258.125, which a double holds exactly, gives 258.13. A small
// negative that rounds to nothing loses its sign too. Finite values are held to a thousand million
// either way, while NaN and infinity, which SVG has no number for, become 0.
TEST(SvgText, WritesNumbersInHundredthsWithoutTrailingZeros) {
  const struct {
    double value;
    const char* written;
  } cases[] = {{0, "0"},
               {1400, "1400"},
               {1.5, "1.5"},
               {258.125, "258.13"},
               {0.05, "0.05"},
               {-3.456, "-3.46"},
               {-0.001, "0"},
               {1e300, "1000000000"},
               {-1e300, "-1000000000"},
               {std::numeric_limits<double>::quiet_NaN(), "0"},
               {std::numeric_limits<double>::infinity(), "0"}};
  for (const auto& c : cases) {
    std::string svg;
    appendSvgNumber(svg, c.value);
    EXPECT_EQ(svg, c.written) << c.value;
  }
}

// Widths that are easy to check: every character of a text a hundredth of an em.
class HundredthsOfAnEm final : public TextMetrics {
 public:
  // Counts bytes, not characters, so the two agree for ASCII texts only: "ä" would measure two
  // hundredths of an em. Bold doubles the width, which lets a test see whether the weight was
  // passed on.
  double width(std::string_view utf8, double size_px, bool bold) const override {
    return static_cast<double>(utf8.size()) * size_px / 100 * (bold ? 2 : 1);
  }
};

// The ink the document sets once for its texts.
constexpr ChartColour kDocumentInk{0x1A, 0x1A, 0x1A};

TEST(SvgChartPainter, WritesAWellFormedDocumentWhateverItsTexts) {
  constexpr char kHostile[] = "<&>\"' \x01\0\x1B \xFF\xC3 \xEF\xBF\xBE ]]> --> ä";
  // The length comes from the array because the text has a NUL inside, where a string built from
  // the pointer alone would end. The 1 taken off is the literal's own terminator.
  const std::string hostile(kHostile, sizeof kHostile - 1);
  const HundredthsOfAnEm metrics;
  SvgChartPainter painter(metrics, 300, 200, "Title " + hostile, "Desc " + hostile);
  painter.font(13);
  // The same text goes through each of the three ways to place it, besides the title and
  // description above, so a single one that skipped the escaping would spoil the document.
  painter.text(10, 20, hostile, kFasterBar);
  painter.textEndingAt(10, 40, hostile, kFasterBar);
  painter.textCentredOn(10, 60, hostile, kFasterBar);
  const std::string svg = painter.finished();
  EXPECT_EQ(xmlFaultsIn(svg), std::nullopt) << svg;
  // The control characters 01, 00 and 1B give three U+FFFD, the stray bytes FF and C3 one each,
  // and the noncharacter EF BF BE one for its three bytes.
  EXPECT_NE(
      svg.find("<title>Title &lt;&amp;&gt;&quot;' \uFFFD\uFFFD\uFFFD \uFFFD\uFFFD \uFFFD ]]&gt; "
               "--&gt; ä</title>"),
      std::string::npos)
      << svg;
  EXPECT_NE(svg.find("<desc>Desc &lt;"), std::string::npos) << svg;
  EXPECT_EQ(svg.find('\x01'), std::string::npos);
}

TEST(SvgChartPainter, AnchorsTextsAtTheirEndOrMiddleInTheirFont) {
  const HundredthsOfAnEm metrics;
  SvgChartPainter painter(metrics, 300, 200, "", "");
  painter.font(20, true);
  EXPECT_DOUBLE_EQ(painter.width("abcde"), 2);  // 5 characters, 0.2 px each at 20 px, bold
  painter.text(10, 20, "alku", kDocumentInk);
  painter.textEndingAt(110, 40, "loppu", kSlowerBar);
  // A change of font closes the group of texts and opens another, so the size and weight are
  // written once per run of texts.
  painter.font(11);
  painter.textCentredOn(150.5, 60, "keski", kSlowerBar);
  const std::string svg = painter.finished();
  // Defaults are left out: the first text has no anchor and no fill, as it starts at its x and has
  // the document's ink, and the second group names no weight.
  EXPECT_NE(
      svg.find("<g font-size=\"20\" font-weight=\"bold\">\n<text x=\"10\" y=\"20\">alku</text>\n"
               "<text x=\"110\" y=\"40\" text-anchor=\"end\" fill=\"#d55e00\">loppu</text>\n"
               "</g>\n<g font-size=\"11\">\n<text x=\"150.5\" y=\"60\" text-anchor=\"middle\" "
               "fill=\"#d55e00\">keski</text>"),
      std::string::npos)
      << svg;
}

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  // The search goes on one character after each match, so overlapping occurrences would count too.
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

TEST(SvgChartPainter, DrawsLinesOfOneStrokeInOnePathAndKeepsTheOrder) {
  const HundredthsOfAnEm metrics;
  SvgChartPainter painter(metrics, 300, 200, "", "");
  // A painter with nothing drawn gives the number of paths the document has anyway, which is taken
  // off below so that only those of the lines are counted.
  const std::size_t paths_of_the_pattern = occurrences(painter.finished(), "<path");
  SvgChartPainter lines(metrics, 300, 200, "", "");
  // Three lines of the same width, colour and dash share one path, each with its own M. A
  // horizontal line is written with H, a vertical one with V and any other with L.
  lines.line(0, 0, 10, 0, 1.5, kDocumentInk);
  lines.line(5, -3, 5, 3, 1.5, kDocumentInk);
  lines.line(1, 1, 4.125, 4, 1.5, kDocumentInk);
  lines.line(0, 9, 10, 9, 1, kDocumentInk, true);
  lines.rectangle(0, 0, 5, 5, kFasterBar);
  // Equal to the dashed line before the rectangle, yet it needs a path of its own: SVG paints in
  // document order, so joining the earlier path would put it under the bar. That makes three
  // paths: solid, dashed, and dashed again.
  lines.line(0, 9, 10, 9, 1, kDocumentInk, true);
  const std::string svg = lines.finished();
  EXPECT_EQ(occurrences(svg, "<path") - paths_of_the_pattern, 3u) << svg;
  const std::size_t whisker = svg.find(
      "<path fill=\"none\" stroke=\"#1a1a1a\" stroke-width=\"1.5\" "
      "d=\"M0 0H10M5 -3V3M1 1L4.13 4\"/>");
  const std::size_t dashed =
      svg.find("<path fill=\"none\" stroke=\"#1a1a1a\" stroke-dasharray=\"4\" d=\"M0 9H10\"/>");
  const std::size_t bar =
      svg.find("<rect x=\"0\" y=\"0\" width=\"5\" height=\"5\" fill=\"#0072b2\"/>");
  ASSERT_NE(whisker, std::string::npos) << svg;
  ASSERT_NE(dashed, std::string::npos) << svg;
  ASSERT_NE(bar, std::string::npos) << svg;
  EXPECT_LT(whisker, dashed);
  EXPECT_LT(dashed, bar);
  // Searching from the bar onwards finds only a path written after it.
  EXPECT_NE(svg.find("<path fill=\"none\"", bar), std::string::npos) << "the line after the bar";
}

TEST(SvgChartPainter, HatchesWithOnePattern) {
  const HundredthsOfAnEm metrics;
  SvgChartPainter painter(metrics, 300, 200, "", "");
  painter.hatched(10, 20, 30, 12);
  // Half a pixel wide: less than the one pixel that the edges take off, so the width would come to
  // -0.5, which SVG does not allow.
  painter.hatched(50, 20, 0.5, 12);
  painter.outline(10, 40, 30, 12, kHatch);
  const std::string svg = painter.finished();
  // Two hatched bars refer to the same pattern by its id, which must be unique in the document.
  EXPECT_EQ(occurrences(svg, "<pattern id=\"hatch\""), 1u) << svg;
  // The fill reaches to the middle of the edge, a pixel inside the bar; a bar too narrow for
  // an edge on each side gets no negative width.
  EXPECT_NE(svg.find("<rect x=\"10.5\" y=\"20.5\" width=\"29\" height=\"11\" "
                     "fill=\"url(#hatch)\" stroke=\"#808080\"/>"),
            std::string::npos)
      << svg;
  EXPECT_NE(svg.find("<rect x=\"50.5\" y=\"20.5\" width=\"0\" height=\"11\" "
                     "fill=\"url(#hatch)\""),
            std::string::npos)
      << svg;
  // An outline is inset like a hatched bar, half a pixel on each side: x 10 becomes 10.5 and the
  // width 30 becomes 29. Its one-pixel stroke then stays within the rectangle asked for.
  EXPECT_NE(svg.find("<rect x=\"10.5\" y=\"40.5\" width=\"29\" height=\"11\" fill=\"none\" "
                     "stroke=\"#808080\"/>"),
            std::string::npos)
      << svg;
  EXPECT_EQ(xmlFaultsIn(svg), std::nullopt) << svg;
}

// The table's rules beyond its own characters; that its widths are cairo's is checked where
// cairo is (comparison_chart_test.cpp).
TEST(DejaVuSansWidths, MeasuresWhatItsTableLacks) {
  const DejaVuSansWidths widths;
  // The table's widths are in font units, so one is divided by this and multiplied by the size to
  // give pixels.
  const double em = kDejaVuSansRegular.units_per_em;
  EXPECT_EQ(widths.width("", 13, false), 0);
  // Widths simply add up, with no kerning between the characters, and grow in proportion to the
  // size.
  EXPECT_DOUBLE_EQ(widths.width("11", 13, false), 2 * widths.width("1", 13, false));
  EXPECT_GT(widths.width("1", 13, true), widths.width("1", 13, false));
  EXPECT_DOUBLE_EQ(widths.width("1", 26, false), 2 * widths.width("1", 13, false));
  // Ideographs and Hangul an em, as the viewer's fallback font draws them.
  EXPECT_DOUBLE_EQ(widths.width("中한", 13, false), 26);
  // Armenian, past the table: the missing glyph.
  EXPECT_DOUBLE_EQ(widths.width("\u0531", 13, false), kDejaVuSansRegular.missing / em * 13);
  // A malformed byte as the U+FFFD that the SVG shows.
  EXPECT_DOUBLE_EQ(widths.width("a\xFF", 13, false), widths.width("a\uFFFD", 13, false));
}

}  // namespace
}  // namespace nopeustesti::testing
