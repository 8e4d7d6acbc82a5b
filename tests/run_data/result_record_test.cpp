#include <gtest/gtest.h>

#include <string>

#include "files/files.h"
#include "run_data/result_record.h"
#include "support/temp_dir.h"

namespace nopeustesti::testing {
namespace {

struct DescriptionCase {
  const char* name;
  std::string description;
  std::string line;      // as written to the file
  std::string readBack;  // as the next save or the table reads it
};

class StoredDescription : public ::testing::TestWithParam<DescriptionCase> {};

// Every description must come back as one non-empty text item with the record's numbers right
// behind it.
TEST_P(StoredDescription, ReadsBackAsOneItemFollowedByTheTimes) {
  const DescriptionCase& c = GetParam();
  EXPECT_EQ(storedDescription(c.description), c.line);

  TempDir dir;
  FileChannels files(dir.path());
  files.openFile("r.dat", 2, FileMode::Output);
  writeRecord(files, 2, {c.description, {1, 2, 3, 4, 10}});
  files.writeLine(2, "");
  files.closeFile(2);

  files.openFile("r.dat", 1, FileMode::Input);
  const ResultRecord record = readRecord(files, 1);
  EXPECT_EQ(record.description, c.readBack);
  EXPECT_EQ(record.times.phase1(), 1);
  EXPECT_EQ(record.times.total(), 10);
  EXPECT_EQ(files.readText(1), "") << "the end marker follows";
}

INSTANTIATE_TEST_SUITE_P(
    Descriptions, StoredDescription,
    ::testing::Values(DescriptionCase{"plain", "PC 486", "PC 486", "PC 486"},
                      DescriptionCase{"blanksAtEnds", "  Oma  ", "  Oma  ", "Oma"},
                      DescriptionCase{"quoteInside", "Oma \"turbo\"", "Oma \"turbo\"",
                                      "Oma \"turbo\""},
                      DescriptionCase{"blanksOnly", "   ", "\"   \"", "   "},
                      DescriptionCase{"quoteFirst", "\"Turbo\" XT", "'Turbo\" XT", "'Turbo\" XT"},
                      DescriptionCase{"quoteFirstAfterBlanks", "  \"x", "  'x", "'x"},
                      // Only a damaged file can bring these.
                      DescriptionCase{"comma", "a,b", "\"a,b\"", "a,b"},
                      DescriptionCase{"commaAndQuote", "a,\"b\"", "\"a,'b'\"", "a,'b'"},
                      DescriptionCase{"lineEnds", "a\r\nb\x1a", "a  b ", "a  b"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nopeustesti::testing
