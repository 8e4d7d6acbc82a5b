#include <sys/stat.h>
#include <unistd.h>
#ifndef _WIN32
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#endif

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "console/keys.h"
#include "platform/headless/headless_platform.h"
#include "results/comparison_table.h"
#include "results/save_result.h"
#include "run_data/program_state.h"
#include "support/expected_screens.h"
#include "support/results_file.h"
#include "support/screen_reader.h"
#include "support/temp_dir.h"

namespace nopeustesti::testing {
namespace {

// Test cases print as their names.
template <typename Case>
requires requires(const Case& c) {
  std::string_view(c.name);
}
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

const std::string kResults = "vekaro42.dat";
const std::string kTemporary = "valiaik.tmp";

const std::string kSaved = std::string(14, ' ') + std::string(kSavedMessage);
const std::string kNotSaved = std::string(14, ' ') + std::string(kNotSavedMessage);
const std::string kCheckProtection =
    std::string(9, ' ') + "Varmista, etteiv\x84t tiedostot ole kirjoitussuojattuja";
const std::string kNoCdRom = std::string(9, ' ') + "tai ettei ohjelmaa ajeta esim. cd-levylt\x84!";

// The run being saved in most cases: "Uusi" with these times and a total chosen per case.
PhaseTimes newTimes(float total) {
  return {1.5f, 2.25f, 0.5f, 3, total};
}
std::string newRecord(std::string_view total_digits) {
  return recordBytes("Uusi", {"1.5", "2.25", ".5", "3", total_digits});
}

// Four saved results, two of them with the same total.
const std::string kRecordA = recordBytes("A", {"1", "2", "3", "4", "10"});
const std::string kRecordB = recordBytes("B", {"1", "2", "3", "4", "20"});
const std::string kRecordC = recordBytes("C", {"1", "2", "3", "4", "20"});
const std::string kRecordD = recordBytes("D", {"1", "2", "3", "4", "30"});

// What the screen shows of the outcome, rows 16 to 18, where the save writes its messages.
struct Outcome {
  std::optional<Screen> next;  // nothing when the save did not come back
  std::string rows[3];
  int colours[3] = {kBlank, kBlank, kBlank};
};

Outcome outcomeOf(std::optional<Screen> next, const Framebuffer& fb) {
  Outcome outcome;
  outcome.next = next;
  for (int k = 0; k < 3; ++k) {
    outcome.rows[k] = trimmedRow(fb, 16 + k);
    outcome.colours[k] = textColour(fb, 16 + k, 1, kTextColumns);
  }
  return outcome;
}

void expectSaved(const Outcome& outcome) {
  EXPECT_EQ(outcome.next, Screen::ComparisonTable);
  EXPECT_EQ(outcome.rows[0], kSaved);
  EXPECT_EQ(outcome.colours[0], 10);
  EXPECT_EQ(outcome.rows[1], "");
  EXPECT_EQ(outcome.rows[2], "");
}

void expectNotSaved(const Outcome& outcome) {
  EXPECT_EQ(outcome.next, Screen::ComparisonTable);
  EXPECT_EQ(outcome.rows[0], kNotSaved);
  EXPECT_EQ(outcome.rows[1], kCheckProtection);
  EXPECT_EQ(outcome.rows[2], kNoCdRom);
  for (const int colour : outcome.colours) EXPECT_EQ(colour, 10);
}

// The screen the save finds: the results screen with the description on row 14, left in the
// description's colour. Cleared first, so that a later save shows only its own message.
void prepareResultsScreen(ProgramState& state) {
  state.console.enterGraphicsMode();
  state.console.clearScreen();
  state.console.setColor(14);
  state.console.locate(14, 10);
  state.console.printText(state.description, LineEnd::No);
}

// saveResult on its own, on a results screen, with the files in a temporary directory.
class SaveResultTest : public ::testing::Test {
 protected:
  SaveResultTest() : state_(platform_, dir_.path()) {}

  // Saves and answers the message with one key, typed once the save waits for it.
  Outcome save(const std::string& description, const PhaseTimes& times,
               std::vector<std::string> keys = {kUntilIdle, "x"}) {
    state_.description = description;
    state_.times = times;
    prepareResultsScreen(state_);
    platform_.queueKeys(keys);
    std::optional<Screen> next;
    try {
      next = saveResult(state_);
    } catch (const ScriptExhausted&) {
    }
    return outcomeOf(next, fb());
  }

  const Framebuffer& fb() const { return state_.console.framebuffer(); }
  std::string results() const { return dir_.read(kResults); }

  void expectChannelsClosed() {
    EXPECT_FALSE(state_.files.isOpen(1));
    EXPECT_FALSE(state_.files.isOpen(2));
  }

  TempDir dir_;
  HeadlessPlatform platform_;
  ProgramState state_;
};

// --- The first save -----------------------------------------------------------------------------

TEST_F(SaveResultTest, FirstSaveWritesTheRecordAndTheEndMarker) {
  expectSaved(save("PC 486", {1.5f, 2.25f, 0.5f, 3, 12.34f}));
  EXPECT_EQ(results(), "PC 486\r\n 1.5 \r\n 2.25 \r\n .5 \r\n 3 \r\n 12.34 \r\n\r\n");
  EXPECT_FALSE(dir_.exists(kTemporary));
  expectChannelsClosed();
  EXPECT_EQ(readText(fb(), 14, 10, 6), "PC 486") << "the results screen is not cleared";
  EXPECT_EQ(platform_.keysLeft(), 0u);
}

TEST_F(SaveResultTest, MessageStaysUntilAKeyComes) {
  const Outcome waiting = save("Uusi", newTimes(7), {});
  EXPECT_EQ(waiting.next, std::nullopt);
  EXPECT_EQ(waiting.rows[0], kSaved);
  EXPECT_EQ(waiting.colours[0], 10);
  EXPECT_GE(platform_.waits(), 1);
  EXPECT_EQ(results(), newRecord("7") + "\r\n");
}

TEST_F(SaveResultTest, FailureMessageStaysUntilAKeyComes) {
  dir_.write(kResults, "A\r\n");
  const Outcome waiting = save("Uusi", newTimes(7), {});
  EXPECT_EQ(waiting.next, std::nullopt);
  EXPECT_EQ(waiting.rows[0], kNotSaved);
  EXPECT_EQ(waiting.rows[2], kNoCdRom);
  EXPECT_GE(platform_.waits(), 1);
}

// Any key ends the wait, an extended one too, and only that key is taken.
TEST_F(SaveResultTest, TheKeyAfterTheMessageIsNotPassedOn) {
  expectSaved(save("Uusi", newTimes(7), {kUntilIdle, kDown, "y"}));
  EXPECT_EQ(platform_.keysLeft(), 1u);
  EXPECT_EQ(platform_.nextKey(), "y");
}

TEST_F(SaveResultTest, TheKeyAfterTheFailureMessageIsNotPassedOn) {
  dir_.write(kResults, "A\r\n");
  expectNotSaved(save("Uusi", newTimes(7), {kUntilIdle, "k", "y"}));
  EXPECT_EQ(platform_.keysLeft(), 1u);
  EXPECT_EQ(platform_.nextKey(), "y");
}

// --- Where the new record goes ------------------------------------------------------------------

struct PlaceCase {
  const char* name;
  float total;
  const char* total_digits;
  const char* order;  // the records of the new file, N for the new one
};

class SavePlace : public SaveResultTest, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(SavePlace, InsertsByTotalBehindEqualTotals) {
  dir_.write(kResults, kRecordA + kRecordB + kRecordC + kRecordD + "\r\n");
  expectSaved(save("Uusi", newTimes(GetParam().total)));
  std::string expected;
  for (const char* at = GetParam().order; *at != '\0'; ++at) {
    switch (*at) {
      case 'A':
        expected += kRecordA;
        break;
      case 'B':
        expected += kRecordB;
        break;
      case 'C':
        expected += kRecordC;
        break;
      case 'D':
        expected += kRecordD;
        break;
      default:
        expected += newRecord(GetParam().total_digits);
    }
  }
  EXPECT_EQ(results(), expected + "\r\n");
  EXPECT_FALSE(dir_.exists(kTemporary));
  expectChannelsClosed();
}

INSTANTIATE_TEST_SUITE_P(Totals, SavePlace,
                         ::testing::Values(PlaceCase{"first", 5, "5", "NABCD"},
                                           PlaceCase{"behindEqualFirst", 10, "10", "ANBCD"},
                                           PlaceCase{"justBeforeEqualPair", 19.99f, "19.99",
                                                     "ANBCD"},
                                           PlaceCase{"behindEqualPair", 20, "20", "ABCND"},
                                           PlaceCase{"behindEqualLast", 30, "30", "ABCDN"},
                                           PlaceCase{"last", 40, "40", "ABCDN"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SaveResultTest, IntoAFileWithNoRecords) {
  dir_.write(kResults, "\r\n");
  expectSaved(save("Uusi", newTimes(7)));
  EXPECT_EQ(results(), newRecord("7") + "\r\n");
}

// --- What a copy makes of the records it carries over
// ---------------------------------------------

struct CopyCase {
  const char* name;
  std::string stored;  // one record and its end marker, as some earlier program left them
  std::string copied;  // that record as the new file holds it
};

class SaveCopy : public SaveResultTest, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(SaveCopy, RewritesNumbersInTheirDefaultFormAndTrimsDescriptions) {
  dir_.write(kResults, GetParam().stored);
  expectSaved(save("Uusi", newTimes(99)));
  EXPECT_EQ(results(), GetParam().copied + newRecord("99") + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Forms, SaveCopy,
    ::testing::Values(CopyCase{"trailingZero", "A\r\n 1 \r\n 2 \r\n 3 \r\n 4 \r\n 12.340 \r\n\r\n",
                               "A\r\n 1 \r\n 2 \r\n 3 \r\n 4 \r\n 12.34 \r\n"},
                      CopyCase{"noBlanks", "A\r\n1\r\n2\r\n3\r\n4\r\n12.34\r\n\r\n",
                               "A\r\n 1 \r\n 2 \r\n 3 \r\n 4 \r\n 12.34 \r\n"},
                      CopyCase{"signsPointsAndExponents",
                               "A\r\n+1\r\n 2E0 \r\n 0.3D+01 \r\n 4.00 \r\n 1234E-2 \r\n\r\n",
                               "A\r\n 1 \r\n 2 \r\n 3 \r\n 4 \r\n 12.34 \r\n"},
                      CopyCase{"leadingZeroDropped",
                               "A\r\n 0.5 \r\n 0.25 \r\n 3 \r\n 4 \r\n 7.75 \r\n\r\n",
                               "A\r\n .5 \r\n .25 \r\n 3 \r\n 4 \r\n 7.75 \r\n"},
                      CopyCase{"lineFeedLineEnds", "A\n 1 \n 2 \n 3 \n 4 \n 12.34 \n\n",
                               "A\r\n 1 \r\n 2 \r\n 3 \r\n 4 \r\n 12.34 \r\n"},
                      CopyCase{"descriptionTrimmed",
                               "   Oma kone   \r\n 1 \r\n 2 \r\n 3 \r\n 4 \r\n 5 \r\n\r\n",
                               "Oma kone\r\n 1 \r\n 2 \r\n 3 \r\n 4 \r\n 5 \r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SaveResultTest, TypedBlanksAreSavedAsTypedThenTrimmedByTheNextSave) {
  expectSaved(save("  Oma kone  ", newTimes(5)));
  EXPECT_EQ(results(), recordBytes("  Oma kone  ", {"1.5", "2.25", ".5", "3", "5"}) + "\r\n");
  expectSaved(save("Uusi", newTimes(7)));
  EXPECT_EQ(results(),
            recordBytes("Oma kone", {"1.5", "2.25", ".5", "3", "5"}) + newRecord("7") + "\r\n");
}

// A save that failed leaves its temporary file behind; the next one empties it and uses it.
struct LeftoverCase {
  const char* name;
  std::optional<std::string> results;  // nothing: no results file yet
  std::string expected;
};

class SaveOverLeftover : public SaveResultTest,
                         public ::testing::WithParamInterface<LeftoverCase> {};

TEST_P(SaveOverLeftover, EmptiesAndReusesTheTemporaryFile) {
  if (GetParam().results) dir_.write(kResults, *GetParam().results);
  dir_.write(kTemporary, std::string(100000, 'x') + "\r\n" + kRecordD + "\r\n");
  expectSaved(save("Uusi", newTimes(15)));
  EXPECT_EQ(results(), GetParam().expected);
  EXPECT_FALSE(dir_.exists(kTemporary));
}

INSTANTIATE_TEST_SUITE_P(
    Leftovers, SaveOverLeftover,
    ::testing::Values(LeftoverCase{"withResults", kRecordA + kRecordB + "\r\n",
                                   kRecordA + newRecord("15") + kRecordB + "\r\n"},
                      LeftoverCase{"firstSave", std::nullopt, newRecord("15") + "\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Long files -------------------------------------------------------------------------------

struct LongFileCase {
  const char* name;
  float total;
  const char* total_digits;
  int before;  // records of the old file that stay in front of the new one
};

class SaveIntoLongFile : public SaveResultTest,
                         public ::testing::WithParamInterface<LongFileCase> {};

TEST_P(SaveIntoLongFile, ExaminesAndKeepsEveryRecord) {
  constexpr int kRecords = 1500;
  dir_.write(kResults, numberedRecords(1, kRecords) + "\r\n");
  expectSaved(save("Uusi", newTimes(GetParam().total)));
  EXPECT_EQ(results(), numberedRecords(1, GetParam().before) + newRecord(GetParam().total_digits) +
                           numberedRecords(GetParam().before + 1, kRecords) + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(Places, SaveIntoLongFile,
                         ::testing::Values(LongFileCase{"first", 0.5f, ".5", 0},
                                           LongFileCase{"behindEqual1001", 1001, "1001", 1001},
                                           LongFileCase{"after1200", 1200.5f, "1200.5", 1200},
                                           LongFileCase{"last", 2000, "2000", 1500}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Descriptions that would not read back as themselves
// ------------------------------------------

struct DescriptionCase {
  const char* name;
  std::string typed;
  std::string first_line;   // the line the first save writes
  std::string read_back;    // what reading that line gives, and the table shows
  std::string copied_line;  // the line a later save writes for it
};

class SaveDescription : public SaveResultTest,
                        public ::testing::WithParamInterface<DescriptionCase> {};

TEST_P(SaveDescription, IsStoredSoThatItReadsBackAndSurvivesLaterSaves) {
  const DescriptionCase& c = GetParam();
  expectSaved(save(c.typed, newTimes(5)));
  EXPECT_EQ(results(), recordBytes(c.first_line, {"1.5", "2.25", ".5", "3", "5"}) + "\r\n");

  // Copied once in front of a new record and once behind one.
  const std::string second = recordBytes("Toinen", {"1.5", "2.25", ".5", "3", "7"});
  expectSaved(save("Toinen", newTimes(7)));
  EXPECT_EQ(results(),
            recordBytes(c.copied_line, {"1.5", "2.25", ".5", "3", "5"}) + second + "\r\n");
  const std::string third = recordBytes("Kolmas", {"1.5", "2.25", ".5", "3", "1"});
  expectSaved(save("Kolmas", newTimes(1)));
  EXPECT_EQ(results(),
            third + recordBytes(c.copied_line, {"1.5", "2.25", ".5", "3", "5"}) + second + "\r\n");

  // Neither ends the file nor upsets the records behind it.
  const ReadBack back = readBack(dir_.path());
  EXPECT_EQ(back.descriptions, (std::vector<std::string>{"Kolmas", c.read_back, "Toinen"}));
  EXPECT_EQ(back.totals, (std::vector<float>{1, 5, 7}));
  EXPECT_TRUE(back.endMarkerFound) << back.failure;

  // The table counts all three and shows each on its row.
  EXPECT_EQ(showComparisonTable(state_), Screen::TablePage);
  EXPECT_EQ(state_.table.recordCount, 3);
  EXPECT_EQ(drawTablePage(state_), Screen::ScrollTable);
  const int length = static_cast<int>(c.read_back.size());
  EXPECT_EQ(readText(fb(), 5, 1, 7), "Kolmas ");
  EXPECT_EQ(readText(fb(), 6, 1, length + 1), c.read_back + " ");
  EXPECT_EQ(readText(fb(), 7, 1, 7), "Toinen ");
  EXPECT_EQ(trimmedRow(fb(), 8), "");
}

INSTANTIATE_TEST_SUITE_P(
    Descriptions, SaveDescription,
    ::testing::Values(DescriptionCase{"oneBlank", " ", "\" \"", " ", "\" \""},
                      DescriptionCase{"blanksOnly", "    ", "\"    \"", "    ", "\"    \""},
                      DescriptionCase{"quoteFirst", "\"Turbo\" XT", "'Turbo\" XT", "'Turbo\" XT",
                                      "'Turbo\" XT"},
                      DescriptionCase{"quoteAfterBlanks", "  \"x", "  'x", "'x", "'x"},
                      DescriptionCase{"loneQuote", "\"", "'", "'", "'"},
                      DescriptionCase{"quoteInside", "a\"b\"", "a\"b\"", "a\"b\"", "a\"b\""}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Files that end without their end marker
// -------------------------------------------------------

struct UnfinishedCase {
  const char* name;
  std::string stored;
  float total;
  const char* total_digits;
  std::string expected_front;  // the new file before the new record
  std::string expected_back;   // and after it, before the end marker
};

class SaveIntoUnfinishedFile : public SaveResultTest,
                               public ::testing::WithParamInterface<UnfinishedCase> {};

TEST_P(SaveIntoUnfinishedFile, KeepsItsRecordsAndWritesTheEndMarker) {
  const UnfinishedCase& c = GetParam();
  dir_.write(kResults, c.stored);
  expectSaved(save("Uusi", newTimes(c.total)));
  EXPECT_EQ(results(), c.expected_front + newRecord(c.total_digits) + c.expected_back + "\r\n");
  EXPECT_FALSE(dir_.exists(kTemporary));
}

INSTANTIATE_TEST_SUITE_P(
    Files, SaveIntoUnfinishedFile,
    ::testing::Values(
        UnfinishedCase{"empty", "", 7, "7", "", ""},
        UnfinishedCase{"oneRecordNewFirst", kRecordA, 5, "5", "", kRecordA},
        UnfinishedCase{"oneRecordNewLast", kRecordA, 40, "40", kRecordA, ""},
        UnfinishedCase{"twoRecordsNewBetween", kRecordA + kRecordB, 15, "15", kRecordA, kRecordB},
        UnfinishedCase{"lineFeedsOnly", "A\n 1 \n 2 \n 3 \n 4 \n 10 \n", 40, "40", kRecordA, ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct CutCase {
  const char* name;
  std::string stored;
  float total;
  bool last_line_cut;  // the file's last line has no line end, which the user is told
};

class SaveIntoCutFile : public SaveResultTest, public ::testing::WithParamInterface<CutCase> {};

TEST_P(SaveIntoCutFile, FailsAndLeavesTheFileAsItWas) {
  dir_.write(kResults, GetParam().stored);
  ::testing::internal::CaptureStderr();
  expectNotSaved(save("Uusi", newTimes(GetParam().total)));
  const std::string told = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(results(), GetParam().stored);
  EXPECT_FALSE(dir_.exists(kTemporary));
  expectChannelsClosed();
  EXPECT_EQ(told.find("last line has no line end") != std::string::npos, GetParam().last_line_cut)
      << told;
}

const std::string kCutInB = "B\r\n 1 \r\n 2 \r\n 3 \r\n";

INSTANTIATE_TEST_SUITE_P(
    Cuts, SaveIntoCutFile,
    ::testing::Values(CutCase{"descriptionAlone", "A\r\n", 5, false},
                      CutCase{"afterThreeNumbersNewFirst", kRecordA + kCutInB, 5, false},
                      CutCase{"afterThreeNumbersNewBefore", kRecordA + kCutInB, 15, false},
                      CutCase{"afterThreeNumbersNewAfter", kRecordA + kCutInB, 40, false},
                      CutCase{"insideADescription", kRecordA + "Bx", 40, true},
                      CutCase{"afterALongFile", numberedRecords(1, 3000) + kCutInB, 1500.5f, false},
                      // Every line ends with its line end, so a total without one was cut: " 20"
                      // read as it stands would be " 2".
                      CutCase{"insideTheLastTotal",
                              kRecordA + "B\r\n 1 \r\n 2 \r\n 3 \r\n 4 \r\n 2", 40, true}),
    [](const auto& info) { return std::string(info.param.name); });

// --- A byte 26 (Ctrl-Z) -------------------------------------------------------------------------

struct EndMarkCase {
  const char* name;
  std::string stored;
  float total;
  // The file after the save; nothing when the save must be refused and leave the file as it was.
  std::optional<std::string> saved;
  long line = 0;  // of the byte 26 that the refusal names
};

class SaveIntoAFileWithAnEndMark : public SaveResultTest,
                                   public ::testing::WithParamInterface<EndMarkCase> {};

// An old editor's end mark as the file's last byte ends the records. One with records behind it
// (two files joined) is damage: a save that took it for the end would drop those records.
TEST_P(SaveIntoAFileWithAnEndMark, SavesBeforeTheLastByteAndRefusesOneWithRecordsBehind) {
  const EndMarkCase& c = GetParam();
  dir_.write(kResults, c.stored);
  ::testing::internal::CaptureStderr();
  const Outcome outcome = save("Uusi", newTimes(c.total));
  const std::string told = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(dir_.exists(kTemporary));
  expectChannelsClosed();
  if (c.saved) {
    expectSaved(outcome);
    EXPECT_EQ(results(), *c.saved);
    EXPECT_EQ(told, "");
  } else {
    expectNotSaved(outcome);
    EXPECT_EQ(results(), c.stored);
    const std::string reason =
        ": a byte 26 at line " + std::to_string(c.line) + " with records behind it\n";
    EXPECT_TRUE(told.ends_with(reason)) << told;
    EXPECT_NE(told.find("remove that byte by hand"), std::string::npos) << told;
  }
}

const std::string kJoined = kRecordA + "\r\n\x1a" + kRecordD + "\r\n";

INSTANTIATE_TEST_SUITE_P(
    Files, SaveIntoAFileWithAnEndMark,
    ::testing::Values(
        EndMarkCase{"lastByte", kRecordA + "\r\n\x1a", 15, kRecordA + newRecord("15") + "\r\n"},
        EndMarkCase{"lastByteWithoutEndMarker", kRecordA + "\x1a", 5,
                    newRecord("5") + kRecordA + "\r\n"},
        EndMarkCase{"lineEndsAndBlanksBehind", kRecordA + "\r\n\x1a\r\n  \x1a\n", 15,
                    kRecordA + newRecord("15") + "\r\n"},
        // The new record's place before the byte, at it, and behind it.
        EndMarkCase{"recordsBehindNewFirst", kJoined, 5, std::nullopt, 8},
        EndMarkCase{"recordsBehindNewAtTheByte", kJoined, 15, std::nullopt, 8},
        EndMarkCase{"recordsBehindNewAmongThem", kJoined, 35, std::nullopt, 8},
        EndMarkCase{"inADescription",
                    kRecordA + "B\x1a" + "C\r\n 1 \r\n 2 \r\n 3 \r\n 4 \r\n 20 \r\n\r\n", 40,
                    std::nullopt, 7},
        // Right behind a total, without its line end: cut, with the records behind.
        EndMarkCase{"rightBehindATotal",
                    "A\r\n 1 \r\n 2 \r\n 3 \r\n 4 \r\n 10 \x1a" + kRecordD + "\r\n", 40,
                    std::nullopt, 6},
        // Out of order, which a save sorts in memory: refused there too.
        EndMarkCase{"filesOutOfOrder", kRecordD + kRecordA + "\r\n\x1a" + kRecordB + "\r\n", 15,
                    std::nullopt, 14}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Totals that cannot be compared, and numbers too large for a single ------------------------

struct EdgeSaveCase {
  const char* name;
  std::string stored;
  float total;
  // The file after the save; nothing when the save must fail and leave the file as it was.
  std::optional<std::string> saved;
};

class SaveAtTheEdges : public SaveResultTest, public ::testing::WithParamInterface<EdgeSaveCase> {};

// A total of 0 or below is a value like any other: the record is carried over and the new one
// takes its place by total. A number too large for a single is damage: the save refuses the
// file rather than write the number again as the largest single.
TEST_P(SaveAtTheEdges, CarriesUnusableTotalsAndRefusesNumbersTooLarge) {
  const EdgeSaveCase& c = GetParam();
  dir_.write(kResults, c.stored);
  const Outcome outcome = save("Uusi", newTimes(c.total));
  if (c.saved) {
    expectSaved(outcome);
    EXPECT_EQ(results(), *c.saved);
  } else {
    expectNotSaved(outcome);
    EXPECT_EQ(results(), c.stored);
  }
  EXPECT_FALSE(dir_.exists(kTemporary));
  expectChannelsClosed();
}

const std::string kZeroTotal = recordBytes("Nolla", {"1", "2", "3", "4", "0"});
const std::string kNegativeTotal = "Miinus\r\n 1 \r\n 2 \r\n 3 \r\n 4 \r\n-5 \r\n";

INSTANTIATE_TEST_SUITE_P(
    Files, SaveAtTheEdges,
    ::testing::Values(
        EdgeSaveCase{"zeroTotal", kZeroTotal + kRecordA + kRecordB + "\r\n", 15,
                     kZeroTotal + kRecordA + newRecord("15") + kRecordB + "\r\n"},
        EdgeSaveCase{"negativeTotal", kNegativeTotal + kZeroTotal + kRecordA + "\r\n", 5,
                     kNegativeTotal + kZeroTotal + newRecord("5") + kRecordA + "\r\n"},
        // Not a number reads as 0 and is written again as 0.
        EdgeSaveCase{
            "notANumber", "N\r\n 1 \r\n 2 \r\n 3 \r\n 4 \r\n NaN \r\n" + kRecordA + "\r\n", 15,
            recordBytes("N", {"1", "2", "3", "4", "0"}) + kRecordA + newRecord("15") + "\r\n"},
        EdgeSaveCase{"totalTooLargeNewFirst",
                     kRecordA + "Iso\r\n 1 \r\n 2 \r\n 3 \r\n 4 \r\n 1E39 \r\n" + kRecordB + "\r\n",
                     5, std::nullopt},
        EdgeSaveCase{"totalTooLargeNewLast",
                     kRecordA + "Iso\r\n 1 \r\n 2 \r\n 3 \r\n 4 \r\n 1E39 \r\n" + kRecordB + "\r\n",
                     40, std::nullopt},
        EdgeSaveCase{"negativePhaseTooLarge",
                     kRecordA + "Iso\r\n 1 \r\n-1E39 \r\n 3 \r\n 4 \r\n 15 \r\n" + "\r\n", 40,
                     std::nullopt},
        EdgeSaveCase{"lastLineWithoutItsLineEnd", kRecordA + kRecordB + "\r\n" + "C\r\n 1 \r\n 2",
                     40, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Results files that are there but cannot be used
// ----------------------------------------------

TEST_F(SaveResultTest, ResultsFileThatIsADirectoryFailsAndStays) {
  ASSERT_TRUE(std::filesystem::create_directory(dir_.file(kResults)));
  expectNotSaved(save("Uusi", newTimes(7)));
  EXPECT_TRUE(std::filesystem::is_directory(dir_.file(kResults)));
  expectChannelsClosed();
}

// A link planted in place of the temporary file must not make the save write through it: the
// link goes, and the save writes a file of its own.
struct PlantedLinkCase {
  const char* name;
  bool target_exists;
  bool results_exist;
};

class SaveOverPlantedLink : public SaveResultTest,
                            public ::testing::WithParamInterface<PlantedLinkCase> {};

TEST_P(SaveOverPlantedLink, RemovesTheLinkAndLeavesItsTargetAlone) {
#ifdef _WIN32
  GTEST_SKIP() << "symbolic links need a privilege on Windows";
#endif
  TempDir elsewhere;
  const std::string target = elsewhere.file("muiden.dat");
  if (GetParam().target_exists) elsewhere.write("muiden.dat", "muiden tiedot\r\n");
  if (GetParam().results_exist) dir_.write(kResults, kRecordA + "\r\n");
  std::filesystem::create_symlink(target, dir_.file(kTemporary));

  expectSaved(save("Uusi", newTimes(7)));
  if (GetParam().target_exists) {
    EXPECT_EQ(elsewhere.read("muiden.dat"), "muiden tiedot\r\n");
  } else {
    EXPECT_FALSE(elsewhere.exists("muiden.dat"));
  }
  EXPECT_FALSE(std::filesystem::is_symlink(dir_.file(kTemporary)));
  EXPECT_FALSE(dir_.exists(kTemporary));
  const std::string before = GetParam().results_exist ? kRecordA : "";
  EXPECT_EQ(results(), newRecord("7") + before + "\r\n");
  expectChannelsClosed();
}

INSTANTIATE_TEST_SUITE_P(Links, SaveOverPlantedLink,
                         ::testing::Values(PlantedLinkCase{"toAFile", true, true},
                                           PlantedLinkCase{"toNothing", false, true},
                                           PlantedLinkCase{"firstSaveToAFile", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The refusals below need a child made by fork that becomes an ordinary user, file modes and a
// file size limit: POSIX alone.
#ifndef _WIN32

// --- Refusals by the system, in a child process -------------------------------------------------

// The tests run as root, whom permissions do not stop: the save runs in a child process that
// becomes an ordinary user first. The child reports what the screen showed through a pipe.
constexpr uid_t kOrdinaryUser = 65534;

struct ChildReport {
  enum Status : int { Returned, WaitedWithoutKey, FailureEscaped, OtherException, NoUser };
  int status = OtherException;
  int next = -1;
  int colours[3] = {};
  char rows[3][kTextColumns + 1] = {};
};

struct ChildOptions {
  rlim_t file_size_limit = RLIM_INFINITY;
};

std::string statusName(int status) {
  switch (status) {
    case ChildReport::Returned:
      return "returned";
    case ChildReport::WaitedWithoutKey:
      return "waited for a key that did not come";
    case ChildReport::FailureEscaped:
      return "a failure escaped the save";
    case ChildReport::NoUser:
      return "could not become an ordinary user";
    default:
      return "ended by another exception";
  }
}

[[noreturn]] void runSaveAsChild(int out, const std::string& directory, ChildOptions options) {
  ChildReport report;
  if (options.file_size_limit != RLIM_INFINITY) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = options.file_size_limit;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 ||
                           ::setresgid(kOrdinaryUser, kOrdinaryUser, kOrdinaryUser) != 0 ||
                           ::setresuid(kOrdinaryUser, kOrdinaryUser, kOrdinaryUser) != 0)) {
    report.status = ChildReport::NoUser;
  } else {
    try {
      HeadlessPlatform platform({kUntilIdle, "x"});
      ProgramState state(platform, directory);
      state.description = "Uusi";
      state.times = newTimes(15);
      prepareResultsScreen(state);
      try {
        report.next = static_cast<int>(saveResult(state));
        report.status = ChildReport::Returned;
      } catch (const ScriptExhausted&) {
        report.status = ChildReport::WaitedWithoutKey;
      } catch (const Failure&) {
        report.status = ChildReport::FailureEscaped;
      }
      const Framebuffer& fb = state.console.framebuffer();
      for (int k = 0; k < 3; ++k) {
        const std::string row = trimmedRow(fb, 16 + k);
        std::memcpy(report.rows[k], row.data(), row.size());
        report.colours[k] = textColour(fb, 16 + k, 1, kTextColumns);
      }
    } catch (...) {
      report.status = ChildReport::OtherException;
    }
  }
  const ssize_t written = ::write(out, &report, sizeof report);
  ::_exit(written == static_cast<ssize_t>(sizeof report) ? 0 : 1);
}

// Runs the save in a child, with the directory and its files made the ordinary user's (apart
// from what the case itself then takes away).
std::optional<Outcome> saveInChild(const TempDir& dir, ChildOptions options = {}) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) {
    ADD_FAILURE() << "no pipe";
    return std::nullopt;
  }
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_ends[0]);
    runSaveAsChild(pipe_ends[1], dir.path(), options);
  }
  ::close(pipe_ends[1]);
  ChildReport report;
  std::size_t got = 0;
  while (child > 0 && got < sizeof report) {
    const ssize_t count =
        ::read(pipe_ends[0], reinterpret_cast<char*>(&report) + got, sizeof report - got);
    if (count <= 0) break;
    got += static_cast<std::size_t>(count);
  }
  ::close(pipe_ends[0]);
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0 || got != sizeof report) {
    ADD_FAILURE() << "the child process did not report";
    return std::nullopt;
  }
  if (report.status != ChildReport::Returned) {
    ADD_FAILURE() << "the save in the child " << statusName(report.status);
  }
  Outcome outcome;
  if (report.status == ChildReport::Returned) outcome.next = static_cast<Screen>(report.next);
  for (int k = 0; k < 3; ++k) {
    outcome.rows[k] = report.rows[k];
    outcome.colours[k] = report.colours[k];
  }
  return outcome;
}

void giveToOrdinaryUser(const std::string& path) {
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(path.c_str(), kOrdinaryUser, kOrdinaryUser), 0) << path;
  }
}

struct RefusalCase {
  const char* name;
  std::optional<std::string> stored;  // nothing: no results file
  mode_t directory_mode;
  mode_t results_mode;
  ChildOptions options;
  bool saved;
  std::string expected;  // the results file afterwards when it exists
};

class SaveRefused : public ::testing::TestWithParam<RefusalCase> {
 protected:
  TempDir dir_;
};

TEST_P(SaveRefused, ReportsAndKeepsThePreviousResults) {
  const RefusalCase& c = GetParam();
  giveToOrdinaryUser(dir_.path());
  if (c.stored) {
    dir_.write(kResults, *c.stored);
    giveToOrdinaryUser(dir_.file(kResults));
    ASSERT_EQ(::chmod(dir_.file(kResults).c_str(), c.results_mode), 0);
  }
  ASSERT_EQ(::chmod(dir_.path().c_str(), c.directory_mode), 0);

  const std::optional<Outcome> outcome = saveInChild(dir_, c.options);
  ASSERT_TRUE(outcome);
  if (c.saved) {
    expectSaved(*outcome);
  } else {
    expectNotSaved(*outcome);
  }
  // A failed save removes its partial copy, which would otherwise keep a full disk full.
  EXPECT_FALSE(dir_.exists(kTemporary));
  if (c.stored || c.saved) {
    EXPECT_EQ(dir_.read(kResults), c.expected);
  } else {
    EXPECT_FALSE(dir_.exists(kResults));
  }
}

const std::string kTwoRecords = kRecordA + kRecordB + "\r\n";
const std::string kLongFile = numberedRecords(1, 3000) + "\r\n";

INSTANTIATE_TEST_SUITE_P(
    Refusals, SaveRefused,
    ::testing::Values(
        RefusalCase{"readOnlyDirectory", kTwoRecords, 0555, 0644, {}, false, kTwoRecords},
        RefusalCase{"readOnlyDirectoryFirstSave", std::nullopt, 0555, 0, {}, false, ""},
        RefusalCase{"unreadableResultsFile", kTwoRecords, 0755, 0000, {}, false, kTwoRecords},
        RefusalCase{"unreadableResultsFileInReadOnlyDirectory",
                    kTwoRecords,
                    0555,
                    0000,
                    {},
                    false,
                    kTwoRecords},
        // A write-protected results file is not replaced, although the directory would allow
        // the rename.
        RefusalCase{"readOnlyResultsFile", kTwoRecords, 0755, 0444, {}, false, kTwoRecords},
        // A file-size limit stands in for a full disk: the new file is longer than the old one.
        RefusalCase{"diskFull", kTwoRecords, 0755, 0644, {kTwoRecords.size()}, false, kTwoRecords},
        RefusalCase{"diskFullFirstSave", std::nullopt, 0755, 0, {10}, false, ""},
        RefusalCase{"diskFullInALongCopy", kLongFile, 0755, 0644, {40000}, false, kLongFile},
        // The copy fails at the cut record with the written lines still held, and the failure
        // report's close cannot write them out either.
        RefusalCase{"diskFullAndCutRecord",
                    kRecordA + kCutInB,
                    0755,
                    0644,
                    {0},
                    false,
                    kRecordA + kCutInB}),
    [](const auto& info) { return std::string(info.param.name); });

#endif  // _WIN32

}  // namespace
}  // namespace nopeustesti::testing
