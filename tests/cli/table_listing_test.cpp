/*
 * Checks the listing of saved results as text and as JSON. A test writes its records as bytes into
 * a temporary directory of its own, runs the listing on it through list() and looks at status,
 * output and messages apart. Damage must cost only the records from it onwards, and a missing file
 * is no failure.
 */
#include "cli/table_listing.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "support/captured_output.h"
#include "support/results_file.h"
#include "support/temp_dir.h"

namespace nopeustesti::testing {
namespace {

using Printed = CapturedOutput;

// The listing takes the directory, not a file: a test's records must be named vekaro42.dat to be
// found.
Printed list(const TempDir& dir, ListingFormat format) {
  return captureOutput([&](std::FILE* out, std::FILE* err) {
    return printResultsTable(dir.path(), format, out, err);
  });
}

const std::string kHeading =
    "Koneen nimi          Vaihe1  Vaihe2  Vaihe3  Vaihe4  Koko testi   Nopeussuhde\n" +
    std::string(78, '-') + "\n";
const std::string kLegend =
    "(Vaihe 1: Laskutoimituksia, Vaihe 2: Grafiikanpiirto, Vaihe 3: Ohjelmansuoritus, Vaihe 4: "
    "Tekstinkirjoitus)\n";
const std::string kFull = "\u2588";

// Appends strings, as the block is three bytes in UTF-8 and std::string(count, c) repeats a single
// byte.
std::string blocks(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += kFull;
  return text;
}

// The fastest total, 45.25, gets ten blocks and the others their share: 45.25 / 90.5 of ten is
// five. The slowest's 26.67 eighths round to 27; cut off, they would end the bar in two eighths.
TEST(TableListing, PrintsTheTableColumnsWithBarsScaledToTheFastest) {
  TempDir dir;
  // Two files joined: the record behind the first end marker counts as the table counts it.
  dir.write("vekaro42.dat", recordBytes("Nopea \x84ij\x84", {"1.5", "2", ".25", "0", "45.25"}) +
                                recordBytes("Puolet", {"10", "20", "30", "30.5", "90.5"}) + "\r\n" +
                                recordBytes("Kolmasosa", {"1", "1", "1", "1", "135.75"}) + "\r\n");
  const Printed printed = list(dir, ListingFormat::Text);
  EXPECT_EQ(printed.status, 0);
  EXPECT_EQ(printed.err, "");
  EXPECT_EQ(
      printed.out,
      kHeading + "Nopea \u00e4ij\u00e4            1.5     2       .25     0          45.25    " +
          blocks(10) + "\n" + "Puolet                10      20      30      30.5     1:30.50    " +
          blocks(5) + "\n" +
          // 80 / 3 eighths: three full blocks and three eighths.
          "Kolmasosa             1       1       1       1        2:15.75    " + blocks(3) +
          "\u258d\n" + kLegend);
}

TEST(TableListing, PrintsTheRecordsAsJson) {
  TempDir dir;
  dir.write("vekaro42.dat", recordBytes("\"Lainaus\"", {"1.5", "2", ".25", "0", "10"}) +
                                recordBytes("B", {"-.5", "1E+10", "3", "4", "20"}) + "\r\n");
  const Printed printed = list(dir, ListingFormat::Json);
  EXPECT_EQ(printed.status, 0);
  // Compared as text, not parsed, so that the numbers' spelling counts: .25 and -.5 gain the
  // leading zero JSON demands, and 1E+10 stays. The ratio is the fastest total over the row's: 10
  // / 20 = 0.5000.
  EXPECT_EQ(printed.out,
            "[\n"
            "  {\"description\": \"Lainaus\", \"phase1\": 1.5, \"phase2\": 2, \"phase3\": 0.25, "
            "\"phase4\": 0, \"total\": 10, \"speed_ratio\": 1.0000},\n"
            "  {\"description\": \"B\", \"phase1\": -0.5, \"phase2\": 1E+10, \"phase3\": 3, "
            "\"phase4\": 4, \"total\": 20, \"speed_ratio\": 0.5000}\n"
            "]\n");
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
  const Printed text = list(dir, ListingFormat::Text);
  EXPECT_EQ(text.status, 1);
  EXPECT_NE(text.err.find(GetParam().told), std::string::npos) << text.err;
  int lines = 0;
  for (const char c : text.out) lines += c == '\n';
  EXPECT_EQ(lines, 2 + GetParam().rows + 1);  // heading, rule, rows, legend
  const Printed json = list(dir, ListingFormat::Json);
  EXPECT_EQ(json.status, 1);
  // A record is one object with none nested in it, so opening braces count records, as long as no
  // description holds one.
  int objects = 0;
  for (const char c : json.out) objects += c == '{';
  EXPECT_EQ(objects, GetParam().rows);
}

// In zeroTotal the third record is sound yet not listed: the speed ratio divides by the total, and
// the listing ends at the record where it cannot. The record cut short has one figure of its five.
INSTANTIATE_TEST_SUITE_P(
    Files, TableListingOfDamage,
    ::testing::Values(DamagedListing{"recordCutShort", numberedRecord(1) + "Kone 2\r\n 1 \r\n", 1,
                                     "damaged after 1 records"},
                      DamagedListing{"zeroTotal",
                                     numberedRecord(1) +
                                         recordBytes("Nolla", {"1", "2", "3", "4", "0"}) +
                                         numberedRecord(3) + "\r\n",
                                     1, "division by zero"},
                      DamagedListing{"endlessLine", numberedRecord(1) + std::string(2 << 20, 'x'),
                                     1, "item too long"}),
    [](const auto& info) { return std::string(info.param.name); });

// No file counts as no results: status 0 and a note on standard error, while a reader of the JSON
// still gets a valid, empty array.
TEST(TableListing, MissingFileIsAnEmptyTable) {
  TempDir dir;
  const Printed text = list(dir, ListingFormat::Text);
  EXPECT_EQ(text.status, 0);
  EXPECT_EQ(text.out, kHeading + kLegend);
  EXPECT_NE(text.err.find("no saved results"), std::string::npos);
  EXPECT_EQ(list(dir, ListingFormat::Json).out, "[]\n");
}

}  // namespace
}  // namespace nopeustesti::testing
