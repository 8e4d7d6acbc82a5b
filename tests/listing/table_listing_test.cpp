#include "listing/table_listing.h"

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "support/captured_output.h"
#include "support/results_file.h"
#include "support/temp_dir.h"

namespace nopeustesti::testing {
namespace {

using Printed = CapturedOutput;

// The results file as the user named it; the listing reads it from the temporary folder.
const std::string kShownPath = "kansio/vekaro42.dat";

Printed list(const TempDir& dir, OutputFormat format) {
  return captureOutput([&](std::FILE* out, std::FILE* err) {
    return printResultsTable(dir.path(), kShownPath, format, out, err);
  });
}

const std::string kHeading =
    "Machine                Phase1   Phase2   Phase3   Phase4  Whole run  Speed ratio\n" +
    std::string(79, '-') + "\n";
const std::string kLegend =
    "(Phase 1: Calculations, Phase 2: Graphics drawing, Phase 3: Program execution, Phase 4: "
    "Text writing)\n";
const std::string kFull = "\u2588";

std::string blocks(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += kFull;
  return text;
}

TEST(TableListing, PrintsTheTableColumnsWithBarsScaledToTheFastest) {
  TempDir dir;
  // Two files joined: the record behind the first end marker counts as the table counts it.
  dir.write("vekaro42.dat", recordBytes("Nopea \x84ij\x84", {"1.5", "2", ".25", "0", "45.25"}) +
                                recordBytes("Puolet", {"10", "20", "30", "30.5", "90.5"}) + "\r\n" +
                                recordBytes("Kolmasosa", {"1", "1", "1", "1", "135.75"}) + "\r\n");
  const Printed printed = list(dir, OutputFormat::Text);
  EXPECT_EQ(printed.status, 0);
  EXPECT_EQ(printed.err, "");
  EXPECT_EQ(printed.out,
            kHeading +
                "Nopea \u00e4ij\u00e4                1.5        2      .25        0      45.25  " +
                blocks(10) + "\n" +
                "Puolet                     10       20       30     30.5    1:30.50  " +
                blocks(5) + "\n" +
                // 80 / 3 eighths: three full blocks and three eighths.
                "Kolmasosa                   1        1        1        1    2:15.75  " +
                blocks(3) + "\u258d\n" + kLegend);
}

// Records saved by a measurement (four significant digits) among the window's (hundredths) line
// up in the same columns: every figure ends where its heading ends, and a precise whole run keeps
// its saved digits, which are what tell such records apart. The JSON keeps the numbers as read.
TEST(TableListing, LinesUpPreciseAndWindowRecordsInTheSameColumns) {
  TempDir dir;
  dir.write("vekaro42.dat",
            recordBytes("vm-A", {".01612", ".02345", ".01234", ".01251", ".06442"}) +
                recordBytes("vm-B", {".01701", ".02399", ".01301", ".01369", ".06770"}) +
                recordBytes("Ikkuna", {"10.5", "20", "5.25", "9.5", "45.25"}) +
                recordBytes("Hidas ikkuna", {"30", "20", "10.25", "5", "65.25"}) +
                recordBytes("Mittaus", {".3012", ".4123", ".2555", ".2652", "1.234"}) + "\r\n");
  const Printed printed = list(dir, OutputFormat::Text);
  EXPECT_EQ(printed.status, 0);
  EXPECT_EQ(printed.err, "");
  // The bars: .06442 / .0677 = .9516 of the fastest is nine blocks and a half, the window's
  // records under an eighth of a block none, .06442 / 1.234 half a block.
  EXPECT_EQ(printed.out,
            kHeading + "vm-A                   .01612   .02345   .01234   .01251     .06442  " +
                blocks(10) + "\n" +
                "vm-B                   .01701   .02399   .01301   .01369      .0677  " +
                blocks(9) + "\u258c\n" +
                "Ikkuna                   10.5       20     5.25      9.5      45.25  \n" +
                "Hidas ikkuna               30       20    10.25        5    1:05.25  \n" +
                "Mittaus                 .3012    .4123    .2555    .2652      1.234  " +
                "\u258c\n" + kLegend);
  const Printed json = list(dir, OutputFormat::Json);
  EXPECT_NE(json.out.find("\"phase1_s\": 0.01612, \"phase2_s\": 0.02345, \"phase3_s\": 0.01234, "
                          "\"phase4_s\": 0.01251, \"total_s\": 0.06442"),
            std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find("\"total_s\": 65.25"), std::string::npos) << json.out;
}

struct WholeRunCase {
  const char* total;  // as saved
  const char* shown;  // in the whole run's column
};

void PrintTo(const WholeRunCase& c, std::ostream* out) {
  *out << c.total;
}

class TableListingWholeRun : public ::testing::TestWithParam<WholeRunCase> {};

// The whole run's column, columns 57 to 67, right-aligned: hundredths (in minutes and seconds
// from a minute on) for what the window saves, the saved digits where there are more of them.
TEST_P(TableListingWholeRun, ShowsTheSavedDigitsOrHundredthsEndingAtTheColumnsEnd) {
  TempDir dir;
  dir.write("vekaro42.dat", recordBytes("Kone", {"1", "2", "3", "4", GetParam().total}) + "\r\n");
  const std::string out = list(dir, OutputFormat::Text).out;
  const std::size_t row = kHeading.size();
  const std::string shown = GetParam().shown;
  EXPECT_EQ(out.substr(row + 56, 11), std::string(11 - shown.size(), ' ') + shown) << out;
}

INSTANTIATE_TEST_SUITE_P(
    Totals, TableListingWholeRun,
    ::testing::Values(WholeRunCase{"45.25", "45.25"}, WholeRunCase{".5", "0.50"},
                      WholeRunCase{"7", "7.00"}, WholeRunCase{"65.25", "1:05.25"},
                      WholeRunCase{"600.5", "10:00.50"}, WholeRunCase{".06442", ".06442"},
                      WholeRunCase{"1.234", "1.234"}, WholeRunCase{".001235", ".001235"},
                      WholeRunCase{"1.2E-07", "1.2E-07"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(TableListing, PrintsTheRecordsAsJson) {
  TempDir dir;
  dir.write("vekaro42.dat", recordBytes("\"Lainaus\"", {"1.5", "2", ".25", "0", "10"}) +
                                recordBytes("B", {"-.5", "1E+10", "3", "4", "20"}) + "\r\n");
  const Printed printed = list(dir, OutputFormat::Json);
  EXPECT_EQ(printed.status, 0);
  EXPECT_EQ(
      printed.out,
      "{\n"
      "  \"schema_version\": 1,\n"
      "  \"results\": [\n"
      "    {\"description\": \"Lainaus\", \"phase1_s\": 1.5, \"phase2_s\": 2, "
      "\"phase3_s\": 0.25, \"phase4_s\": 0, \"total_s\": 10, \"speed_ratio\": 1.0000},\n"
      "    {\"description\": \"B\", \"phase1_s\": -0.5, \"phase2_s\": 1E+10, \"phase3_s\": 3, "
      "\"phase4_s\": 4, \"total_s\": 20, \"speed_ratio\": 0.5000}\n"
      "  ]\n"
      "}\n");
}

struct DamagedListing {
  const char* name;
  std::string file;
  int rows;
  std::string told;  // part of the message on standard error
};

class TableListingOfDamage : public ::testing::TestWithParam<DamagedListing> {};

TEST_P(TableListingOfDamage, PrintsTheRecordsBeforeItAndTellsOfIt) {
  TempDir dir;
  dir.write("vekaro42.dat", GetParam().file);
  const Printed text = list(dir, OutputFormat::Text);
  EXPECT_EQ(text.status, 1);
  EXPECT_NE(text.err.find(GetParam().told), std::string::npos) << text.err;
  int lines = 0;
  for (const char c : text.out) lines += c == '\n';
  EXPECT_EQ(lines, 2 + GetParam().rows + 1);  // heading, rule, rows, legend
  const Printed json = list(dir, OutputFormat::Json);
  EXPECT_EQ(json.status, 1);
  // The records' objects inside the listing's own.
  int objects = 0;
  for (const char c : json.out) objects += c == '{';
  EXPECT_EQ(objects, 1 + GetParam().rows);
}

INSTANTIATE_TEST_SUITE_P(
    Files, TableListingOfDamage,
    ::testing::Values(
        DamagedListing{"recordCutShort", numberedRecord(1) + "Kone 2\r\n 1 \r\n", 1,
                       "damaged after 1 record"},
        DamagedListing{"totalTooLargeForASingle",
                       numberedRecord(1) + recordBytes("Iso", {"1", "2", "3", "4", "1E39"}) +
                           numberedRecord(3) + "\r\n",
                       1, "record 2: overflow"},
        DamagedListing{"endlessLine", numberedRecord(1) + std::string(2 << 20, 'x'), 1,
                       "item too long"},
        // Two files joined, the first ended by an old editor's byte 26.
        DamagedListing{"recordsBehindAByte26",
                       numberedRecord(1) + "\r\n\x1a" + numberedRecord(2) + "\r\n", 1,
                       "damaged after 1 record (a byte 26 at line 8 with records "
                       "behind it)\nnopeustesti: the records behind that byte 26 "
                       "(Ctrl-Z, an old end-of-file mark) are not listed, and "
                       "kansio/vekaro42.dat is not saved into; remove the byte by "
                       "hand to make the file whole again\n"},
        DamagedListing{"byte26InsideARecord",
                       numberedRecord(1) + "Kone\x1a 2\r\n 1 \r\n" + numberedRecord(3) + "\r\n", 1,
                       "(record 2: a byte 26 at line 7 with records behind it)"}),
    [](const auto& info) { return std::string(info.param.name); });

struct EdgeListing {
  const char* name;
  std::string file;
  std::vector<std::string> bars;    // what each row shows from column 70 on
  std::vector<std::string> ratios;  // each record's speed_ratio in the JSON
  int status;
  std::string err;
};

void PrintTo(const EdgeListing& c, std::ostream* out) {
  *out << c.name;
}

// The rows' text from column 70 on, where the bar stands; the rows here are plain ASCII.
std::vector<std::string> barsOf(const std::string& out) {
  std::vector<std::string> bars;
  std::istringstream lines(out);
  std::string line;
  for (int skipped = 0; skipped < 2 && std::getline(lines, line); ++skipped) {
  }
  while (std::getline(lines, line) && !line.starts_with("(Phase 1")) {
    bars.push_back(line.size() >= 69 ? line.substr(69) : "(short row: " + line + ")");
  }
  return bars;
}

std::vector<std::string> ratiosOf(const std::string& json) {
  std::vector<std::string> ratios;
  const std::string key = "\"speed_ratio\": ";
  for (std::size_t at = json.find(key); at != std::string::npos; at = json.find(key, at)) {
    at += key.size();
    ratios.push_back(json.substr(at, json.find('}', at) - at));
  }
  return ratios;
}

class TableListingAtTheEdges : public ::testing::TestWithParam<EdgeListing> {};

// A total of 0 or below is listed without a bar (a null speed ratio), the bars scaled to the
// fastest record with a usable total; a number too large for a single is damage.
TEST_P(TableListingAtTheEdges, ListsEveryReadableRecordAndTellsWhatIsWrong) {
  const EdgeListing& c = GetParam();
  TempDir dir;
  dir.write("vekaro42.dat", c.file);
  const Printed text = list(dir, OutputFormat::Text);
  EXPECT_EQ(barsOf(text.out), c.bars);
  EXPECT_EQ(text.status, c.status);
  EXPECT_EQ(text.err, c.err);
  const Printed json = list(dir, OutputFormat::Json);
  EXPECT_EQ(ratiosOf(json.out), c.ratios) << json.out;
  EXPECT_EQ(json.status, c.status);
  EXPECT_EQ(json.err, c.err);
}

const std::string kCutNote =
    "nopeustesti: the last line of kansio/vekaro42.dat has no line end, so its last record may "
    "be cut short; check that record, then add a line end (CR LF) by hand to make the file "
    "usable again for saving\n";

std::string withTotal(std::string_view description, std::string_view total) {
  return recordBytes(description, {"1", "2", "3", "4", total});
}

INSTANTIATE_TEST_SUITE_P(
    Files, TableListingAtTheEdges,
    ::testing::Values(
        EdgeListing{"zeroAndNegativeTotals",
                    withTotal("Nolla", "0") + withTotal("Nopea", "10") + withTotal("Miinus", "-5") +
                        withTotal("Hidas", "20") + "\r\n",
                    {"", blocks(10), "", blocks(5)},
                    {"null", "1.0000", "null", "0.5000"},
                    0,
                    ""},
        // Not a number, infinity and hexadecimal read as 0; the only usable total is the last.
        EdgeListing{"totalsThatReadAsZero",
                    recordBytes("A", {"1", "2", "3", "4", "NaN"}) + withTotal("B", "INF") +
                        withTotal("C", "0x10") + withTotal("D", "40") + "\r\n",
                    {"", "", "", blocks(10)},
                    {"null", "null", "null", "1.0000"},
                    0,
                    ""},
        EdgeListing{
            "totalTooLargeForASingle",
            withTotal("Nopea", "10") + withTotal("Iso", "1E39") + withTotal("Hidas", "20") + "\r\n",
            {blocks(10)},
            {"1.0000"},
            1,
            "nopeustesti: kansio/vekaro42.dat is damaged after 1 record (record 2: "
            "overflow)\n"},
        EdgeListing{
            "negativePhaseTooLargeForASingle",
            withTotal("Nopea", "10") + recordBytes("Iso", {"1", "-1E39", "3", "4", "15"}) + "\r\n",
            {blocks(10)},
            {"1.0000"},
            1,
            "nopeustesti: kansio/vekaro42.dat is damaged after 1 record (record 2: "
            "overflow)\n"},
        // " 20" cut to " 2" reads as 2, now the fastest; the file is otherwise sound.
        EdgeListing{"lastTotalCut",
                    withTotal("Nopea", "10") + "Hidas\r\n 1 \r\n 2 \r\n 3 \r\n 4 \r\n 2",
                    {blocks(2), blocks(10)},
                    {"0.2000", "1.0000"},
                    0,
                    kCutNote},
        // An old editor's byte 26 as the last byte, or with only line ends and blanks behind it,
        // ends the file.
        EdgeListing{"byte26AsTheLastByte",
                    withTotal("Nopea", "10") + withTotal("Hidas", "20") + "\r\n\x1a",
                    {blocks(10), blocks(5)},
                    {"1.0000", "0.5000"},
                    0,
                    ""},
        EdgeListing{"lineEndsBehindAByte26",
                    withTotal("Nopea", "10") + "\r\n\x1a\r\n \n",
                    {blocks(10)},
                    {"1.0000"},
                    0,
                    ""},
        // A total cut by the byte 26 is a cut last line all the same.
        EdgeListing{"lastTotalCutByAByte26",
                    withTotal("Nopea", "10") + "Hidas\r\n 1 \r\n 2 \r\n 3 \r\n 4 \r\n 2\x1a",
                    {blocks(2), blocks(10)},
                    {"0.2000", "1.0000"},
                    0,
                    kCutNote},
        EdgeListing{"cutInsideARecord",
                    withTotal("Nopea", "10") + "Kesken\r\n 1",
                    {blocks(10)},
                    {"1.0000"},
                    1,
                    "nopeustesti: kansio/vekaro42.dat is damaged after 1 record (record 2: end of "
                    "file)\n" +
                        kCutNote}),
    [](const auto& info) { return std::string(info.param.name); });

// A NUL or another control byte in a description (a file edited by hand) is shown, not sent
// raw: a NUL would end the row there. Bytes 1 to 31 are the code page's symbols, as on the
// screen. Columns count characters, so a description longer than its column once escaped shifts
// only its own row, and only as far as the next column's room allows.
TEST(TableListing, ControlBytesInADescriptionLeaveTheRowWhole) {
  TempDir dir;
  dir.write("vekaro42.dat", withTotal(std::string("be\0ta", 5), "10") +
                                withTotal("\x01\x1b[2J\t", "20") +
                                withTotal(std::string("\0\0\0\0\0\0", 6), "40") + "\r\n");
  const Printed printed = list(dir, OutputFormat::Text);
  EXPECT_EQ(printed.status, 0);
  EXPECT_EQ(printed.err, "");
  EXPECT_EQ(
      printed.out,
      kHeading + "be\\000ta                    1        2        3        4      10.00  " +
          blocks(10) + "\n" +
          "\u263a\u2190[2J\u25cb                      1        2        3        4      20.00  " +
          blocks(5) + "\n" +
          "\\000\\000\\000\\000\\000\\000    1        2        3        4      40.00  " +
          blocks(2) + "\u258c\n" + kLegend);
  // The JSON has its own escapes.
  EXPECT_NE(list(dir, OutputFormat::Json).out.find("\"be\\u0000ta\""), std::string::npos);
}

// The folder comes from the command line (-C), and reaches the messages as a terminal shows it.
TEST(TableListing, NamesAFolderWithControlBytesAsTheyAreWritten) {
  TempDir dir;
  dir.write("vekaro42.dat", "Kone,.1,.1,.1,.1,.4\r\nKone2,.1,.1");
  const Printed damaged = captureOutput([&](std::FILE* out, std::FILE* err) {
    return printResultsTable(dir.path(), "kan\033]0;x\asio/vekaro42.dat", OutputFormat::Text, out,
                             err);
  });
  EXPECT_NE(damaged.err.find("kan\\033]0;x\\007sio/vekaro42.dat"), std::string::npos)
      << damaged.err;
  EXPECT_EQ(damaged.err.find('\033'), std::string::npos) << damaged.err;
  TempDir empty;
  const Printed missing = captureOutput([&](std::FILE* out, std::FILE* err) {
    return printResultsTable(empty.path(), "kan\033c/vekaro42.dat", OutputFormat::Text, out, err);
  });
  EXPECT_EQ(missing.err, "nopeustesti: no saved results: kan\\033c/vekaro42.dat does not exist\n");
}

TEST(TableListing, MissingFileIsAnEmptyTable) {
  TempDir dir;
  const Printed text = list(dir, OutputFormat::Text);
  EXPECT_EQ(text.status, 0);
  EXPECT_EQ(text.out, kHeading + kLegend);
  EXPECT_EQ(text.err, "nopeustesti: no saved results: kansio/vekaro42.dat does not exist\n");
  EXPECT_EQ(list(dir, OutputFormat::Json).out,
            "{\n  \"schema_version\": 1,\n  \"results\": []\n}\n");
}

}  // namespace
}  // namespace nopeustesti::testing
