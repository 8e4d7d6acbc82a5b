#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "console/font.h"
#include "listing/table_listing.h"
#include "support/captured_output.h"
#include "support/expected_screens.h"
#include "support/program_run.h"
#include "support/results_file.h"
#include "support/screen_reader.h"
#include "support/table_screen_reader.h"
#include "text/cp437.h"

namespace nopeustesti::testing {
namespace {

const std::string kResultsFile = "vekaro42.dat";

// The program from its start to the comparison table (main menu item 2) with the results file
// given, and then the keys.
class TableScreen : public ::testing::Test {
 protected:
  // True when the program ended, false when it waits for a key.
  bool open(const std::string& file_bytes, const std::vector<std::string>& keys = {}) {
    run_.dir().write(kResultsFile, file_bytes);
    return openWithoutFile(keys);
  }
  bool openWithoutFile(std::vector<std::string> keys = {}) {
    keys.insert(keys.begin(), {"2", kEnter});
    return run_.run(keys);
  }
  const Framebuffer& fb() { return run_.screen(); }
  const TableState& table() { return run_.state().table; }

  ProgramRun run_;
};

// The pixel column a row's bar ends at, from the totals of the page's first row and of the row.
int barEndFor(double first_total, double total) {
  return static_cast<int>(std::nearbyint(530 + 80 * first_total / total));
}

std::string hintRow() {
  std::string row = "    " + std::string(kScrollHint);
  row.resize(80, ' ');
  return row;
}

TEST_F(TableScreen, WithoutAResultsFileShowsOnlyItsFixedTextsAndTheRestartMenu) {
  ASSERT_FALSE(openWithoutFile());
  EXPECT_TRUE(fixedTableTextsShown(fb()));
  EXPECT_EQ(trimmedRow(fb(), 2), "");
  for (int j = 1; j <= 13; ++j) EXPECT_TRUE(rowIsBlank(fb(), j)) << "row " << j;
  for (int row = 18; row <= 20; ++row) EXPECT_EQ(trimmedRow(fb(), row), "") << row;
  EXPECT_TRUE(restartMenuShown(fb(), 1));
  EXPECT_FALSE(table().pageFull);
  EXPECT_EQ(table().scrollOffset, 0);
}

TEST_F(TableScreen, RowsShowEachFieldAtItsColumnInItsColourWithTheBarToScale) {
  const std::vector<RecordLines> records{
      {"Pentium 90", {" 1.5 ", " 12.25 ", " .75 ", " 100 ", " 45.25 "}},
      {"  Amiga 500  ", {" 2 ", " 3.5 ", " 0 ", " 10.5 ", " 75.5 "}},
      {"486DX2", {" 10000000 ", " .05 ", "-1.5 ", " 1234567 ", " 90.5 "}},
      {"Kone", {" 1 ", " 1 ", " 1 ", " 1 ", " 120 "}},
      {"Iso", {" 7 ", " 8 ", " 9 ", " 10 ", " 6000.5 "}},
  };
  struct Row {
    std::string text;
    int barEnd;
  };
  // Bars: 530 + 80 * 45.25 / total, to the nearest pixel.
  const Row rows[] = {
      {expectedRowText("Pentium 90", {" 1.5 ", " 12.25 ", " .75 ", " 100 "}, "", "45.25"), 610},
      // Blanks at both ends of the description do not reach the screen.
      {expectedRowText("Amiga 500", {" 2 ", " 3.5 ", " 0 ", " 10.5 "}, "  1:", "15.50"), 578},
      // The phase times are in the default number form, whatever the file held.
      {expectedRowText("486DX2", {" 1E+07 ", " .05 ", "-1.5 ", " 1234567 "}, "  1:", "30.50"), 570},
      {expectedRowText("Kone", {" 1 ", " 1 ", " 1 ", " 1 "}, "  2:", " 0.00"), 560},
      {expectedRowText("Iso", {" 7 ", " 8 ", " 9 ", " 10 "}, "100:", " 0.50"), 531},
  };
  ASSERT_FALSE(open(resultsFileBytes(records)));

  EXPECT_TRUE(fixedTableTextsShown(fb()));
  for (int j = 1; j <= 5; ++j) {
    SCOPED_TRACE("row " + std::to_string(j));
    const int row = tableRow(j);
    EXPECT_EQ(readText(fb(), row, 1, 62), rows[j - 1].text);
    EXPECT_EQ(textColour(fb(), row, 1, 21), 10);
    EXPECT_EQ(textColour(fb(), row, 22, 32), 12);
    EXPECT_EQ(textColour(fb(), row, 54, 9), 14);
    EXPECT_TRUE(barIs(fb(), j, rows[j - 1].barEnd));
  }
  for (int j = 6; j <= 13; ++j) EXPECT_TRUE(rowIsBlank(fb(), j)) << "row " << j;
  EXPECT_EQ(trimmedRow(fb(), 18), "") << "no scroll hint under a page that is not full";
  EXPECT_TRUE(restartMenuShown(fb(), 1));
  EXPECT_EQ(table().recordCount, 5);
  EXPECT_FALSE(table().pageFull);
}

struct PageCase {
  const char* name;
  int records;
  int rowsShown;
  bool hint;  // a full page: the hint and a key wait instead of the restart menu
};

class FirstPage : public TableScreen, public ::testing::WithParamInterface<PageCase> {};

TEST_P(FirstPage, ShowsUpToThirteenRecordsFromTheFirst) {
  const PageCase& c = GetParam();
  ASSERT_FALSE(open(resultsFileBytes(koneRecords(c.records))));
  EXPECT_TRUE(fixedTableTextsShown(fb()));
  for (int j = 1; j <= c.rowsShown; ++j) {
    SCOPED_TRACE("row " + std::to_string(j));
    EXPECT_EQ(readText(fb(), tableRow(j), 1, 62), koneRowText(j));
    EXPECT_TRUE(barIs(fb(), j, barEndFor(10, 10 * j)));
  }
  for (int j = c.rowsShown + 1; j <= 13; ++j) EXPECT_TRUE(rowIsBlank(fb(), j)) << "row " << j;
  EXPECT_EQ(table().recordCount, c.records);
  EXPECT_EQ(table().pageFull, c.hint);
  if (c.hint) {
    EXPECT_EQ(readRow(fb(), 18), hintRow());
    EXPECT_EQ(textColour(fb(), 18, 5, 40), 10);
    for (int row = 19; row <= 21; ++row) EXPECT_EQ(trimmedRow(fb(), row), "") << row;
  } else {
    EXPECT_EQ(trimmedRow(fb(), 18), "");
    EXPECT_TRUE(restartMenuShown(fb(), 1));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Records, FirstPage,
    ::testing::Values(PageCase{"one", 1, 1, false}, PageCase{"five", 5, 5, false},
                      PageCase{"twelve", 12, 12, false}, PageCase{"thirteen", 13, 13, true},
                      PageCase{"fourteen", 14, 13, true}, PageCase{"twenty", 20, 13, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct ScrollCase {
  const char* name;
  int records;
  std::vector<std::string> keys;
  std::vector<int> firstRecords;  // the record in the first row of each page drawn
};

class Scrolling : public TableScreen, public ::testing::WithParamInterface<ScrollCase> {};

// Each page is seen at its key wait: the hint is on the screen then, and the restart menu not yet.
TEST_P(Scrolling, MovesOneRecordPerArrowWithinTheFile) {
  const ScrollCase& c = GetParam();
  std::vector<int> first_records;
  run_.platform().setShowObserver([&](const Framebuffer& fb) {
    if (readRow(fb, 18) != hintRow() || trimmedRow(fb, 21) != "") return;
    const int offset = static_cast<int>(first_records.size() < c.firstRecords.size()
                                            ? c.firstRecords[first_records.size()] - 1
                                            : 0);
    int first = 0;
    for (int n = 1; n <= c.records; ++n) {
      if (readText(fb, tableRow(1), 1, 7) == koneDescription(n)) first = n;
    }
    first_records.push_back(first);
    SCOPED_TRACE("page " + std::to_string(first_records.size()));
    EXPECT_TRUE(fixedTableTextsShown(fb));
    // The bars are scaled to the page's first row, whichever record that is.
    for (int j = 1; j <= 13; ++j) {
      EXPECT_EQ(readText(fb, tableRow(j), 1, 62), koneRowText(offset + j)) << "row " << j;
      EXPECT_TRUE(barIs(fb, j, barEndFor(10 * (offset + 1), 10 * (offset + j))));
    }
  });
  std::vector<std::string> keys = c.keys;
  keys.push_back("x");
  ASSERT_FALSE(open(resultsFileBytes(koneRecords(c.records)), keys));
  EXPECT_EQ(first_records, c.firstRecords);
  // The last page stays under the restart menu.
  EXPECT_EQ(readText(fb(), tableRow(1), 1, 7), koneDescription(c.firstRecords.back()));
  EXPECT_EQ(readRow(fb(), 18), hintRow());
  EXPECT_TRUE(restartMenuShown(fb(), 1));
}

std::vector<std::string> repeated(const std::string& key, int times) {
  return std::vector<std::string>(static_cast<std::size_t>(times), key);
}

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, Scrolling,
    ::testing::Values(
        ScrollCase{"thirteenRecordsStayOnTheirPage", 13, {kDown, kUp, kDown}, {1, 1, 1, 1}},
        ScrollCase{"fourteenRecords", 14, {kDown, kDown, kUp, kUp}, {1, 2, 2, 1, 1}},
        ScrollCase{"twentyRecordsToTheEndAndBack",
                   20,
                   joined(repeated(kDown, 9), repeated(kUp, 9)),
                   {1, 2, 3, 4, 5, 6, 7, 8, 8, 8, 7, 6, 5, 4, 3, 2, 1, 1, 1}},
        ScrollCase{"upAtTheFirstRecord", 20, {kUp, kUp, kDown}, {1, 1, 1, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

class KeyAtTheHint : public TableScreen, public ::testing::WithParamInterface<std::string> {};

// Enter would start a run and Esc would highlight item 2 if the key reached the restart menu.
TEST_P(KeyAtTheHint, LeavesTheTableOnlyAndTheMenuWaitsForItsOwnKey) {
  ASSERT_FALSE(open(resultsFileBytes(koneRecords(14)), {GetParam()}));
  EXPECT_TRUE(restartMenuShown(fb(), 1));
  EXPECT_EQ(readRow(fb(), 18), hintRow());
  EXPECT_EQ(wholeRowsFromTop(fb()), 13);
  EXPECT_TRUE(fixedTableTextsShown(fb()));
  EXPECT_EQ(table().scrollOffset, 0);
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyAtTheHint,
                         ::testing::Values(kEnter, kEsc, "x", kLeft, kRight, "2",
                                           std::string{'\0', 'Q'}),
                         [](const auto& info) { return "key" + std::to_string(info.index); });

TEST_F(TableScreen, EveryPageReadsTheFileAnew) {
  // Once the first page is up the file changes under the table; the next page shows the new file.
  std::vector<RecordLines> renamed = koneRecords(14);
  for (RecordLines& record : renamed) record.description.replace(0, 4, "Uusi");
  bool rewritten = false;
  run_.platform().setShowObserver([&](const Framebuffer& fb) {
    if (rewritten || readRow(fb, 18) != hintRow()) return;
    run_.dir().write(kResultsFile, resultsFileBytes(renamed));
    rewritten = true;
  });
  ASSERT_FALSE(open(resultsFileBytes(koneRecords(14)), {kDown}));
  ASSERT_TRUE(rewritten);
  EXPECT_EQ(readText(fb(), tableRow(1), 1, 7), "Uusi 02");
  EXPECT_EQ(readText(fb(), tableRow(13), 1, 7), "Uusi 14");
}

TEST_F(TableScreen, APageEndedByABadRecordAfterAFullPageStillOffersScrolling) {
  // Record 14 has no speed figure (1000 / 1E-37 is too large for a single): pages that reach it
  // end before it, yet scrolling goes on over the 20 records counted.
  std::vector<RecordLines> records = koneRecords(20);
  records[13].numbers[4] = " 1E-37 ";
  std::vector<std::pair<int, int>> pages;  // first record, rows drawn
  run_.platform().setShowObserver([&](const Framebuffer& fb) {
    if (readRow(fb, 18) != hintRow() || trimmedRow(fb, 21) != "") return;
    int first = 0;
    for (int n = 1; n <= 20; ++n) {
      if (readText(fb, tableRow(1), 1, 7) == koneDescription(n)) first = n;
    }
    pages.emplace_back(first, wholeRowsFromTop(fb));
  });
  ASSERT_FALSE(open(resultsFileBytes(records), joined(repeated(kDown, 8), {kUp, "x"})));
  const std::vector<std::pair<int, int>> expected{{1, 13}, {2, 12}, {3, 11}, {4, 10}, {5, 9},
                                                  {6, 8},  {7, 7},  {8, 6},  {8, 6},  {7, 7}};
  EXPECT_EQ(pages, expected);
  EXPECT_EQ(table().recordCount, 20);
  EXPECT_TRUE(table().pageFull);
  EXPECT_TRUE(restartMenuShown(fb(), 1));
}

struct DamagedCase {
  const char* name;
  std::string file;
  std::vector<std::string> rows;  // columns 1 to 62 of each row drawn
  std::vector<int> barEnds;
  int recordCount;
};

// The record rows of the terminal listing of the results file in the directory.
std::vector<std::string> listedRows(const TempDir& dir) {
  std::istringstream text(captureOutput([&](std::FILE* out, std::FILE* err) {
                            return printResultsTable(dir.path(), "vekaro42.dat", OutputFormat::Text,
                                                     out, err);
                          }).out);
  std::vector<std::string> rows;
  std::string line;
  for (int skipped = 0; skipped < 2 && std::getline(text, line); ++skipped) {
  }
  while (std::getline(text, line) && !line.starts_with("(Phase 1")) rows.push_back(line);
  return rows;
}

// The words of a row, the blanks between them left out, up to its bar: the terminal listing has
// columns of its own, and shows the same figures as the page in the same order.
std::vector<std::string> wordsBeforeTheBar(const std::string& row) {
  std::vector<std::string> words;
  std::istringstream text(row);
  for (std::string word; text >> word && !word.starts_with("\xe2\x96");) words.push_back(word);
  return words;
}

class DamagedFile : public TableScreen, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedFile, ShowsTheRowsItCanReadThenTheRestartMenu) {
  const DamagedCase& c = GetParam();
  ASSERT_FALSE(open(c.file)) << "the program must wait in the restart menu";
  EXPECT_TRUE(fixedTableTextsShown(fb()));
  const int rows = static_cast<int>(c.rows.size());
  EXPECT_EQ(wholeRowsFromTop(fb()), rows);
  for (int j = 1; j <= rows; ++j) {
    SCOPED_TRACE("row " + std::to_string(j));
    EXPECT_EQ(readText(fb(), tableRow(j), 1, 62), c.rows[j - 1]);
    EXPECT_TRUE(barIs(fb(), j, c.barEnds[j - 1]));
  }
  EXPECT_EQ(trimmedRow(fb(), 18), "");
  EXPECT_TRUE(restartMenuShown(fb(), 1));
  EXPECT_EQ(table().recordCount, c.recordCount);
  EXPECT_FALSE(table().pageFull);
  // A page cut short by damage still closes the file it read.
  EXPECT_FALSE(run_.state().files.isOpen(1));
  // The terminal listing reads the file by the same rules: the rows the page shows come first,
  // with the same figures.
  const std::vector<std::string> listed = listedRows(run_.dir());
  ASSERT_GE(listed.size(), c.rows.size());
  for (std::size_t j = 0; j < c.rows.size(); ++j) {
    EXPECT_EQ(wordsBeforeTheBar(listed[j]), wordsBeforeTheBar(utf8FromCp437(c.rows[j])))
        << "row " << j + 1;
  }
}

RecordLines record(std::string description, std::string p1, std::string p2, std::string p3,
                   std::string p4, std::string total) {
  return {std::move(description),
          {std::move(p1), std::move(p2), std::move(p3), std::move(p4), std::move(total)}};
}

// "Kone 01" and "Kone 02" of the numbered records, then the given records.
std::string afterTwo(const std::vector<RecordLines>& more, bool end_marker = true) {
  std::vector<RecordLines> records = koneRecords(2);
  records.insert(records.end(), more.begin(), more.end());
  return resultsFileBytes(records, end_marker);
}

const std::vector<std::string> kTwoRows{koneRowText(1), koneRowText(2)};
const std::vector<int> kTwoBars{610, 570};

std::vector<std::string> plusRow(std::vector<std::string> rows, std::string row) {
  rows.push_back(std::move(row));
  return rows;
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedFile,
    ::testing::Values(
        DamagedCase{"emptyFile", "", {}, {}, 0}, DamagedCase{"onlyTheEndMarker", "\r\n", {}, {}, 0},
        DamagedCase{"cutInsideARecord", afterTwo({}, false) + "Kone 03\r\n 3 \r\n 3.5 \r\n",
                    kTwoRows, kTwoBars, 2},
        // The total's line ends with the file, without its line end: " 3" reads as 3.
        DamagedCase{
            "cutInsideTheLastLine",
            afterTwo({}, false) + "C\r\n 1 \r\n 2 \r\n 3 \r\n 4 \r\n 3",
            plusRow(kTwoRows, expectedRowText("C", {" 1 ", " 2 ", " 3 ", " 4 "}, "", " 3.00")),
            {610, 570, barEndFor(10, 3)},
            3},
        DamagedCase{"noEndMarker",
                    resultsFileBytes(koneRecords(3), false),
                    plusRow(kTwoRows, koneRowText(3)),
                    {610, 570, barEndFor(10, 30)},
                    3},
        DamagedCase{
            "textForAPhaseTime",
            afterTwo({record("C", " 1 ", "abc", " 3 ", " 4 ", " 40 ")}),
            plusRow(kTwoRows, expectedRowText("C", {" 1 ", " 0 ", " 3 ", " 4 "}, "", "40.00")),
            {610, 570, 550},
            3},
        // The bar of "Nopea" would end at x = 80000530, beyond a 16-bit pixel coordinate.
        DamagedCase{"barBeyondSixteenBits",
                    resultsFileBytes({record("Hidas", " 1 ", " 2 ", " 3 ", " 4 ", " 1000 "),
                                      record("Nopea", " 1 ", " 2 ", " 3 ", " 4 ", " .001 "),
                                      record("C", " 1 ", " 2 ", " 3 ", " 4 ", " 2000 ")}),
                    {expectedRowText("Hidas", {" 1 ", " 2 ", " 3 ", " 4 "}, " 16:", "40.00")},
                    {610},
                    3},
        DamagedCase{"barBeyondTheScreen",
                    resultsFileBytes({record("A", " 1 ", " 2 ", " 3 ", " 4 ", " 100 "),
                                      record("B", " 1 ", " 2 ", " 3 ", " 4 ", " 1 "),
                                      record("C", " 1 ", " 2 ", " 3 ", " 4 ", " 50 ")}),
                    {expectedRowText("A", {" 1 ", " 2 ", " 3 ", " 4 "}, "  1:", "40.00"),
                     expectedRowText("B", {" 1 ", " 2 ", " 3 ", " 4 "}, "", " 1.00"),
                     expectedRowText("C", {" 1 ", " 2 ", " 3 ", " 4 "}, "", "50.00")},
                    {610, 8530, 690},
                    3},
        // 1000 / 1E-37 is too large for a single: no speed figure.
        DamagedCase{"totalTooSmallForASpeed",
                    afterTwo({record("C", " 1 ", " 2 ", " 3 ", " 4 ", " 1E-37 ")}), kTwoRows,
                    kTwoBars, 3},
        DamagedCase{
            "linesOfManyBlanksAndZeros",
            afterTwo({record("C", std::string(100000, ' ') + "2 ",
                             std::string(100000, '0') + "1.5 ", " 3 ", " 4 ", " 40 ")}),
            plusRow(kTwoRows, expectedRowText("C", {" 2 ", " 1.5 ", " 3 ", " 4 "}, "", "40.00")),
            {610, 570, 550},
            3},
        // A description that starts with a double quote reads on to the next quote, here to the
        // end of the file.
        DamagedCase{"quoteAtTheStartOfADescription",
                    afterTwo({record("\"C", " 1 ", " 2 ", " 3 ", " 4 ", " 40 ")}), kTwoRows,
                    kTwoBars, 2},
        // Two files joined, the first ended by an old editor's byte 26: the page ends there, as
        // it does at a byte 26 anywhere.
        DamagedCase{"ctrlZBeforeRecordsOfASecondFile",
                    afterTwo({}) + "\x1a" +
                        resultsFileBytes({record("C", " 1 ", " 2 ", " 3 ", " 4 ", " 40 ")}),
                    kTwoRows, kTwoBars, 2},
        DamagedCase{
            "ctrlZInADescription",
            afterTwo({record(std::string("C\x1a") + "D", " 1 ", " 2 ", " 3 ", " 4 ", " 40 ")}),
            kTwoRows, kTwoBars, 2},
        // A comma or a carriage return splits the description in two items and shifts every
        // item behind it by one: "B" stands where a number is read, the total of the record
        // is read as the next description, the empty end marker as a number.
        DamagedCase{"commaInADescription",
                    afterTwo({record("A,B", " 1 ", " 2 ", " 3 ", " 4 ", " 50 "),
                              record("C", " 1 ", " 2 ", " 3 ", " 4 ", " 60 ")}),
                    {koneRowText(1), koneRowText(2),
                     expectedRowText("A", {" 0 ", " 1 ", " 2 ", " 3 "}, "", " 4.00"),
                     expectedRowText("50", {" 0 ", " 1 ", " 2 ", " 3 "}, "", " 4.00")},
                    {610, 570, 730, 730},
                    4},
        DamagedCase{"carriageReturnInADescription",
                    afterTwo({record("A\rB", " 1 ", " 2 ", " 3 ", " 4 ", " 50 "),
                              record("C", " 1 ", " 2 ", " 3 ", " 4 ", " 60 ")}),
                    {koneRowText(1), koneRowText(2),
                     expectedRowText("A", {" 0 ", " 1 ", " 2 ", " 3 "}, "", " 4.00"),
                     expectedRowText("50", {" 0 ", " 1 ", " 2 ", " 3 "}, "", " 4.00")},
                    {610, 570, 730, 730},
                    4},
        DamagedCase{"carriageReturnsOnly",
                    resultsFileBytes(koneRecords(3), true, "\r"),
                    plusRow(kTwoRows, koneRowText(3)),
                    {610, 570, barEndFor(10, 30)},
                    3}),
    [](const auto& info) { return std::string(info.param.name); });

// Nothing drawn on record row j from x = 504 (column 64, behind the seconds) to the right edge.
::testing::AssertionResult noBarOn(const Framebuffer& fb, int j) {
  for (int y = 16 * j + 48; y < 16 * j + 64; ++y) {
    for (int x = 504; x < kScreenWidthPx; ++x) {
      if (fb.at(x, y) != 0) {
        return ::testing::AssertionFailure()
               << "row " << j << ": (" << x << "," << y << ") is " << int{fb.at(x, y)};
      }
    }
  }
  return ::testing::AssertionSuccess();
}

const std::array<std::string, 4> kOneToFour{" 1 ", " 2 ", " 3 ", " 4 "};

std::string rowOf(std::string_view description, std::string_view minutes,
                  std::string_view seconds) {
  return expectedRowText(description, kOneToFour, minutes, seconds);
}

RecordLines totalOf(std::string description, std::string total) {
  return record(std::move(description), " 1 ", " 2 ", " 3 ", " 4 ", std::move(total));
}

struct EdgeTotalCase {
  const char* name;
  std::string file;
  std::vector<std::string> rows;         // columns 1 to 62 of each row drawn
  std::vector<std::optional<int>> bars;  // each row's bar end, nothing for a row without a bar
  int recordCount;
};

void PrintTo(const EdgeTotalCase& c, std::ostream* out) {
  *out << c.name;
}

class EdgeTotals : public TableScreen, public ::testing::WithParamInterface<EdgeTotalCase> {};

// A total that cannot be compared (0, negative, or text read as 0) hides nothing: its row is
// shown without a bar and the bars scale to the page's first row that has a usable total. A
// number too large for a single is damage and ends the page before its record.
TEST_P(EdgeTotals, ShowEveryRowThatCanBeReadWithBarsOnlyForUsableTotals) {
  const EdgeTotalCase& c = GetParam();
  ASSERT_FALSE(open(c.file)) << "the program must wait in the restart menu";
  EXPECT_TRUE(fixedTableTextsShown(fb()));
  const int rows = static_cast<int>(c.rows.size());
  for (int j = 1; j <= rows; ++j) {
    SCOPED_TRACE("row " + std::to_string(j));
    const int row = tableRow(j);
    EXPECT_EQ(readText(fb(), row, 1, 62), c.rows[j - 1]);
    EXPECT_EQ(textColour(fb(), row, 1, 21), 10);
    EXPECT_EQ(textColour(fb(), row, 22, 32), 12);
    EXPECT_EQ(textColour(fb(), row, 54, 9), 14);
    if (const std::optional<int> bar_end = c.bars[j - 1]) {
      EXPECT_TRUE(barIs(fb(), j, *bar_end));
    } else {
      EXPECT_TRUE(noBarOn(fb(), j));
    }
  }
  for (int j = rows + 1; j <= 13; ++j) EXPECT_TRUE(rowIsBlank(fb(), j)) << "row " << j;
  EXPECT_TRUE(restartMenuShown(fb(), 1));
  EXPECT_EQ(table().recordCount, c.recordCount);
  EXPECT_FALSE(run_.state().files.isOpen(1));
  // The terminal listing shows the same rows, with a bar where the page has one.
  const std::vector<std::string> listed = listedRows(run_.dir());
  ASSERT_EQ(listed.size(), c.rows.size());
  for (std::size_t j = 0; j < c.rows.size(); ++j) {
    EXPECT_EQ(wordsBeforeTheBar(listed[j]), wordsBeforeTheBar(utf8FromCp437(c.rows[j])))
        << "row " << j + 1;
    // Every block of a bar, from one eighth to the full block, begins with these two bytes.
    EXPECT_EQ(listed[j].find("\xe2\x96") != std::string::npos, c.bars[j].has_value())
        << "row " << j + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, EdgeTotals,
    ::testing::Values(
        // A run of under a tick, or a frozen clock, sorts first: the next row is the reference.
        EdgeTotalCase{
            "zeroTotalFirst",
            resultsFileBytes({totalOf("Nolla", " 0 "), totalOf("B", " 20 "), totalOf("C", " 30 ")}),
            {rowOf("Nolla", "", " 0.00"), rowOf("B", "", "20.00"), rowOf("C", "", "30.00")},
            {std::nullopt, 610, barEndFor(20, 30)},
            3},
        EdgeTotalCase{
            "zeroTotalBetween",
            afterTwo({totalOf("Nolla", " 0 "), totalOf("D", " 40 ")}),
            plusRow(plusRow(kTwoRows, rowOf("Nolla", "", " 0.00")), rowOf("D", "", "40.00")),
            {610, 570, std::nullopt, 550},
            4},
        // -5 s are minus one minute and 55 seconds.
        EdgeTotalCase{
            "negativeTotals",
            resultsFileBytes({totalOf("A", "-5 "), totalOf("B", " 40 "), totalOf("C", "-20 ")}),
            {rowOf("A", " -1:", "55.00"), rowOf("B", "", "40.00"), rowOf("C", " -1:", "40.00")},
            {std::nullopt, 610, std::nullopt},
            3},
        // Not a number, infinity, hexadecimal and text all read as 0.
        EdgeTotalCase{
            "totalsThatReadAsZero",
            afterTwo({totalOf("NaN", "NaN"), totalOf("Inf", " INF "), totalOf("Heksa", " 0x10 "),
                      totalOf("Teksti", "abc"), totalOf("G", " 50 ")}),
            {koneRowText(1), koneRowText(2), rowOf("NaN", "", " 0.00"), rowOf("Inf", "", " 0.00"),
             rowOf("Heksa", "", " 0.00"), rowOf("Teksti", "", " 0.00"), rowOf("G", "", "50.00")},
            {610, 570, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 546},
            7},
        EdgeTotalCase{"totalTooLargeForASingle",
                      afterTwo({totalOf("Iso", " 1E39 "), totalOf("D", " 40 ")}),
                      kTwoRows,
                      {610, 570},
                      2},
        EdgeTotalCase{
            "negativePhaseTooLargeForASingle",
            afterTwo({record("Iso", " 1 ", "-1E39 ", " 3 ", " 4 ", " 30 "), totalOf("D", " 40 ")}),
            kTwoRows,
            {610, 570},
            2},
        // " 20" cut to " 2": the table reads the total as it stands.
        EdgeTotalCase{"lastLineWithoutItsLineEnd",
                      afterTwo({}, false) + "C\r\n 1 \r\n 2 \r\n 3 \r\n 4 \r\n 2",
                      plusRow(kTwoRows, rowOf("C", "", " 2.00")),
                      {610, 570, barEndFor(10, 2)},
                      3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TableScreen, AfterScrollingBarsScaleToThePagesFirstRowWithAUsableTotal) {
  std::vector<RecordLines> records = koneRecords(14);
  records[1].numbers[4] = " 0 ";
  ASSERT_FALSE(open(resultsFileBytes(records), {kDown}));
  // The second page, at its key wait: record 2 first, without a bar; record 3 is the reference.
  EXPECT_EQ(readText(fb(), tableRow(1), 1, 62),
            expectedRowText(koneDescription(2), {" 2 ", " 2.5 ", " .25 ", " 102 "}, "", " 0.00"));
  EXPECT_TRUE(noBarOn(fb(), 1));
  for (int j = 2; j <= 13; ++j) {
    EXPECT_EQ(readText(fb(), tableRow(j), 1, 62), koneRowText(j + 1)) << "row " << j;
    EXPECT_TRUE(barIs(fb(), j, barEndFor(30, 10 * (j + 1))));
  }
  EXPECT_EQ(readRow(fb(), 18), hintRow());
  EXPECT_EQ(table().scrollOffset, 1);
}

TEST_F(TableScreen, HugeNumbersAreShownAndScaled) {
  ASSERT_FALSE(open(resultsFileBytes({record("A", " 1E+38 ", " 2 ", " 3 ", " 4 ", " 10 "),
                                      record("B", " 1 ", " 2 ", " 3 ", " 1E+38 ", " 20 "),
                                      record("C", " 1 ", " 2 ", " 3 ", " 4 ", " 1E+38 ")})));
  EXPECT_EQ(readText(fb(), tableRow(1), 1, 62),
            expectedRowText("A", {" 1E+38 ", " 2 ", " 3 ", " 4 "}, "", "10.00"));
  EXPECT_EQ(readText(fb(), tableRow(2), 1, 62),
            expectedRowText("B", {" 1 ", " 2 ", " 3 ", " 1E+38 "}, "", "20.00"));
  EXPECT_TRUE(barIs(fb(), 1, 610));
  EXPECT_TRUE(barIs(fb(), 2, 570));
  // The third row's minutes and seconds are far too wide for their pictures and run on into the
  // next row, over the place of its bar; its description and phase times are where they belong.
  EXPECT_EQ(readText(fb(), tableRow(3), 1, 53),
            expectedRowText("C", {" 1 ", " 2 ", " 3 ", " 4 "}, "", "").substr(0, 53));
  const int spilled = textColour(fb(), tableRow(3), 54, 13);
  EXPECT_TRUE(spilled == 14 || spilled == kBlank) << spilled;
  EXPECT_TRUE(restartMenuShown(fb(), 1));
  EXPECT_EQ(table().recordCount, 3);
}

TEST_F(TableScreen, AVeryLongDescriptionScrollsTheScreenButTheTableGoesOn) {
  ASSERT_FALSE(
      open(resultsFileBytes({record("A", " 1 ", " 2 ", " 3 ", " 4 ", " 10 "),
                             record(std::string(100000, 'x'), " 1 ", " 2 ", " 3 ", " 4 ", " 20 "),
                             record("C", " 5 ", " 6 ", " 7 ", " 8 ", " 40 ")})));
  // The description fills the screen with its 1250 lines; the rest of its row and the next row
  // are then written over it at their places.
  auto over_xs = [](std::string_view description, const std::vector<std::string>& phases,
                    std::string_view seconds) {
    std::string row(62, 'x');
    row.replace(0, description.size(), description);
    for (std::size_t k = 0; k < 4; ++k) row.replace(21 + 8 * k, phases[k].size(), phases[k]);
    return row.replace(57, seconds.size(), seconds);
  };
  const Framebuffer& screen = fb();
  EXPECT_EQ(readText(screen, tableRow(2), 1, 62),
            over_xs("x", {" 1 ", " 2 ", " 3 ", " 4 "}, "20.00"));
  EXPECT_EQ(readText(screen, tableRow(3), 1, 62),
            over_xs("C", {" 5 ", " 6 ", " 7 ", " 8 "}, "40.00"));
  for (int j : {2, 3}) {
    const int end = j == 2 ? 570 : 550;
    for (int y = 16 * j + 49; y <= 16 * j + 61; ++y) {
      for (int x = 530; x <= end; ++x) ASSERT_EQ(screen.at(x, y), 14) << x << "," << y;
    }
    EXPECT_NE(screen.at(end + 1, 16 * j + 55), 14) << j;
  }
  EXPECT_EQ(readText(screen, 21, 5, 13), kRestartMenuTitle);
  EXPECT_EQ(readText(screen, 23, 10, 29), kRestartMenuItems[0]);
  EXPECT_EQ(textColour(screen, 23, 10, 29), 14);
  EXPECT_EQ(readText(screen, 24, 10, 17), kRestartMenuItems[1]);
  EXPECT_EQ(textColour(screen, 24, 10, 17), 2);
  EXPECT_EQ(table().recordCount, 3);
}

// Every byte but the few that end an item or the file, in the middle of a description, comes out
// on the screen as its glyph.
TEST(TableDescriptions, ShowEveryByteAsItsGlyph) {
  std::vector<int> bytes;
  for (int byte = 0; byte <= 255; ++byte) {
    if (byte != '\r' && byte != '\n' && byte != ',' && byte != 0x1a) bytes.push_back(byte);
  }
  // Twelve records a page, so that no page is full and the restart menu follows at once.
  for (std::size_t first = 0; first < bytes.size(); first += 12) {
    std::vector<RecordLines> records;
    std::vector<int> shown;
    for (std::size_t k = first; k < bytes.size() && k < first + 12; ++k) {
      records.push_back(record(std::string("<") + static_cast<char>(bytes[k]) + ">", " 1 ", " 2 ",
                               " 3 ", " 4 ", " 10 "));
      shown.push_back(bytes[k]);
    }
    ProgramRun run;
    run.dir().write(kResultsFile, resultsFileBytes(records));
    ASSERT_FALSE(run.run({"2", kEnter}));
    const Framebuffer& fb = run.screen();
    EXPECT_EQ(wholeRowsFromTop(fb), static_cast<int>(shown.size()));
    for (std::size_t j = 1; j <= shown.size(); ++j) {
      const int byte = shown[j - 1];
      SCOPED_TRACE("byte " + std::to_string(byte));
      const int row = tableRow(static_cast<int>(j));
      EXPECT_EQ(readText(fb, row, 1, 1), "<");
      EXPECT_EQ(readText(fb, row, 3, 1), ">");
      const Cell cell = readCell(fb, row, 2);
      EXPECT_EQ(kCp437Glyphs[cell.byte], kCp437Glyphs[byte]);
      if (cell.colour != kBlank) {
        EXPECT_EQ(cell.colour, 10);
      }
      EXPECT_EQ(readText(fb, row, 4, 18), std::string(18, ' '));
    }
    EXPECT_TRUE(restartMenuShown(fb, 1));
  }
}

// Line ends of a line feed alone, throughout the file or on one line: whatever is read, each row
// is drawn whole or not at all, and the restart menu follows.
TEST(TableLineEnds, WithoutCarriageReturnsNoRowIsDrawnInPart) {
  const std::string lf_only = resultsFileBytes(koneRecords(3), true, "\n");
  std::string one_line = resultsFileBytes(koneRecords(3));
  one_line.erase(one_line.find("Kone 02\r\n") + 7, 1);
  for (const std::string& file : {lf_only, one_line}) {
    ProgramRun run;
    run.dir().write(kResultsFile, file);
    ASSERT_FALSE(run.run({"2", kEnter}));
    const int rows = wholeRowsFromTop(run.screen());
    EXPECT_GE(rows, 0);
    EXPECT_LE(rows, 3);
    for (int j = 1; j <= rows; ++j) {
      EXPECT_TRUE(barIs(run.screen(), j, barEndFor(10, 10 * j)));
    }
    EXPECT_TRUE(fixedTableTextsShown(run.screen()));
    EXPECT_TRUE(restartMenuShown(run.screen(), 1));
  }
}

struct MenuCase {
  const char* name;
  std::vector<std::string> keys;
  int highlighted;
};

class RestartMenuKeys : public TableScreen, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(RestartMenuKeys, MoveTheHighlightOnly) {
  ASSERT_FALSE(openWithoutFile(GetParam().keys)) << "the program must still be in the menu";
  EXPECT_TRUE(restartMenuShown(fb(), GetParam().highlighted));
  EXPECT_TRUE(fixedTableTextsShown(fb())) << "the menu is drawn over the table";
}

INSTANTIATE_TEST_SUITE_P(
    Keys, RestartMenuKeys,
    ::testing::Values(MenuCase{"none", {}, 1}, MenuCase{"down", {kDown}, 2},
                      MenuCase{"downWrapsToFirst", {kDown, kDown}, 1},
                      MenuCase{"upWrapsToLast", {kUp}, 2}, MenuCase{"upTwice", {kUp, kUp}, 1},
                      MenuCase{"digitTwo", {"2"}, 2}, MenuCase{"digitOneFromTwo", {"2", "1"}, 1},
                      MenuCase{"digitThreeChangesNothing", {"3"}, 1},
                      MenuCase{"digitThreeOnTwo", {"2", "3"}, 2},
                      MenuCase{"escHighlightsQuit", {kEsc}, 2},
                      MenuCase{"otherKeysIgnored", {"2", "a", kLeft, kRight, " ", "0", "k"}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

class RestartMenuEnds : public TableScreen, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(RestartMenuEnds, WithStatusZeroAndKeysLeftUnread) {
  std::vector<std::string> keys = GetParam().keys;
  keys.push_back("x");  // must stay unread: the program ends at once
  ASSERT_TRUE(openWithoutFile(keys));
  EXPECT_EQ(run_.exitStatus(), 0);
  EXPECT_EQ(run_.platform().keysLeft(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Keys, RestartMenuEnds,
                         ::testing::Values(MenuCase{"escEsc", {kEsc, kEsc}, 0},
                                           MenuCase{"escAfterDigitTwo", {"2", kEsc}, 0},
                                           MenuCase{"escAfterDown", {kDown, kEsc}, 0},
                                           MenuCase{"enterOnItemTwo", {"2", kEnter}, 0},
                                           MenuCase{"enterAfterEsc", {kEsc, kEnter}, 0},
                                           MenuCase{"enterAfterUp", {kUp, kEnter}, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nopeustesti::testing
