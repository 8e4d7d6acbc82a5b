/*
 * Checks the numbered channels that read and write text files, always against the bytes on the
 * disk: a test writes raw bytes and reads them through a channel, or writes through a channel and
 * compares the raw file. Failures are thrown, so small helpers turn them into values that can be
 * compared like any result. Reading is driven by a table that pairs a file's bytes with the reads
 * expected from it in order; writing, the rules for channels and refused names follow. The last
 * part needs POSIX and provokes the system's own refusals with links, file modes, a forked child
 * and resource limits.
 */
#include "files/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#endif

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "text/failure.h"

namespace nopeustesti {

// Lets GoogleTest print a kind by its name. It is found through the namespace of its argument, so
// it has to stand in this namespace and outside the unnamed one below.
void PrintTo(FailureKind kind, std::ostream* out) {
  *out << failureName(kind);
}

namespace {

using namespace std::string_literals;

// Gives the kind thrown, or nothing when the operation returned normally. An exception of another
// type passes through and fails the test.
std::optional<FailureKind> failureOf(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const Failure& failure) {
    return failure.kind();
  }
  return std::nullopt;
}

class FilesTest : public ::testing::Test {
 protected:
  // The folder is made before the channels that take its path and destroyed after them, so the
  // channels have closed their files by the time it is removed.
  testing::TempDir dir_;
  FileChannels files_{dir_.path()};
};

// --- Reading items ------------------------------------------------------------------------------

struct Read {
  // Each value says both which call to make, readText or readNumber, and what has to come of it.
  // The ends exist in two forms because either call can be the one that meets the end.
  enum class Kind {
    Text,
    Number,
    EndAsText,
    EndAsNumber,
    TooLargeNumber,
    DamagedEndAsText,
    DamagedEndAsNumber
  };
  Kind kind;
  std::string text;
  float number = 0.0f;
  long line = 0;  // of a damaged end: the line of its byte 26
};

Read text(std::string value) {
  return {Read::Kind::Text, std::move(value)};
}
Read number(float value) {
  return {Read::Kind::Number, {}, value};
}
const Read kEndAsText{Read::Kind::EndAsText, {}};
const Read kEndAsNumber{Read::Kind::EndAsNumber, {}};
const Read kTooLargeNumber{Read::Kind::TooLargeNumber, {}};
// A byte 26 with data behind it, at that line.
Read damagedEndAsText(long line) {
  return {Read::Kind::DamagedEndAsText, {}, 0.0f, line};
}
Read damagedEndAsNumber(long line) {
  return {Read::Kind::DamagedEndAsNumber, {}, 0.0f, line};
}

// The kind and line of the failure of an operation, "none" when it did not fail.
std::string failureAndLine(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const Failure& failure) {
    return std::string(failureName(failure.kind())) + " at line " + std::to_string(failure.line());
  }
  return "none";
}
// Built in the same form as failureAndLine gives, so that kind and line are compared as one
// string.
std::string damagedEndAt(long line) {
  return std::string(failureName(FailureKind::EndMarkWithDataBehind)) + " at line " +
         std::to_string(line);
}
struct ItemCase {
  const char* label;
  std::string bytes;
  // Made one after another on the same channel, each starting where the last one stopped. The list
  // may end before the file does.
  std::vector<Read> reads;
};

const std::vector<ItemCase> kItemCases = {
    // Text items.
    {"plain line", "Kone 1\r\n", {text("Kone 1"), kEndAsText}},
    {"blanks around a line", "   Kone 1   \r\n", {text("Kone 1"), kEndAsText}},
    {"code page bytes", "\x84\x94ljy\r\n", {text("\x84\x94ljy"), kEndAsText}},
    {"comma splits a line", "eka,toka\r\n", {text("eka"), text("toka"), kEndAsText}},
    {"blanks at a comma", "eka  ,  toka  \r\n", {text("eka"), text("toka"), kEndAsText}},
    {"comma first", ",toka\r\n", {text(""), text("toka"), kEndAsText}},
    {"empty line", "\r\n", {text(""), kEndAsText}},
    {"empty end marker", "a\r\n\r\n", {text("a"), text(""), kEndAsText}},
    {"blank line", "    \r\nb\r\n", {text(""), text("b"), kEndAsText}},
    {"empty file", "", {kEndAsText, kEndAsNumber, kEndAsText}},
    {"blanks only", "     ", {kEndAsText}},
    {"last line without line end", "a\r\nb", {text("a"), text("b"), kEndAsText}},
    {"tab is not a blank", "\ta\t\r\n", {text("\ta\t"), kEndAsText}},
    // Quoted items.
    {"quoted comma", "\"a, b\"\r\nx\r\n", {text("a, b"), text("x"), kEndAsText}},
    {"quoted blanks kept", "  \"  a  \"  \r\n", {text("  a  "), kEndAsText}},
    {"quote then comma", "\"x\"  , y\r\n", {text("x"), text("y"), kEndAsText}},
    {"quote then other bytes", "\"q\"rest\r\n", {text("q"), text("rest"), kEndAsText}},
    {"quote without its end", "\"open to the end", {text("open to the end"), kEndAsText}},
    {"quote over a line end", "\"a\r\nb\"\r\n", {text("a\r\nb"), kEndAsText}},
    {"quote inside a plain item", "a\"b\r\n", {text("a\"b"), kEndAsText}},
    // The end mark ends the text when only what reads as nothing follows it.
    {"end mark as the last byte", "a\r\n\x1a", {text("a"), kEndAsText, kEndAsNumber}},
    {"end mark after blanks", "   \x1a", {kEndAsText}},
    {"end mark after a line", "a\r\n\x1a\r\n", {text("a"), kEndAsText}},
    {"blanks, line ends and end marks behind an end mark",
     "a\r\n\x1a  \r\n\x1a\n\r",
     {text("a"), kEndAsText, kEndAsText}},
    // With anything else behind it, it is damage at its line, for every read that meets it.
    {"end mark first",
     "\x1a"
     "more\r\n",
     {damagedEndAsText(1), damagedEndAsNumber(1)}},
    {"end mark inside text",
     "ab\x1a"
     "cd\r\n",
     {text("ab"), damagedEndAsText(1), damagedEndAsText(1)}},
    {"end mark inside a quote",
     "\"ab\x1a"
     "cd\"",
     {text("ab"), damagedEndAsText(1)}},
    {"end mark inside a number",
     "12\x1a"
     "34",
     {number(12.0f), damagedEndAsNumber(1)}},
    {"record behind an end mark",
     "a\r\n\r\n\x1a"
     "b\r\n",
     {text("a"), text(""), damagedEndAsText(3)}},
    {"a tab behind an end mark", "a\r\n\x1a\r\n\t", {text("a"), damagedEndAsText(2)}},
    // Lines count as the reader takes them: CR LF, a lone CR, a lone LF; the quote's line ends too.
    {"lines of every end before an end mark",
     "a\rb\nc\r\n\"d\r\ne\"\r\n\x1a"
     "f",
     {text("a"), text("b"), text("c"), text("d\r\ne"), damagedEndAsText(6)}},
    // Line ends.
    {"line feed alone ends a line", "a\nb\n\n", {text("a"), text("b"), text(""), kEndAsText}},
    {"carriage return alone ends a line", "a\rb\r", {text("a"), text("b"), kEndAsText}},
    {"one line feed taken with a return", "a\r\n\n", {text("a"), text(""), kEndAsText}},
    {"line feed ends a number", " 5 \n 6\n", {number(5.0f), number(6.0f), kEndAsNumber}},
    // Number items.
    {"number line", " 12.34 \r\n", {number(12.34f), kEndAsNumber}},
    {"negative fraction", "-.5 \r\n", {number(-0.5f), kEndAsNumber}},
    {"exponent with sign", "1E+07\r\n", {number(1e7f), kEndAsNumber}},
    {"D exponent", "1.5D2\r\n", {number(150.0f), kEndAsNumber}},
    {"lower case exponents", "1.5d2,2.5e-1\r\n", {number(150.0f), number(0.25f)}},
    {"negative exponent", "125E-3\r\n", {number(0.125f)}},
    {"empty number item", "\r\n", {number(0.0f), kEndAsNumber}},
    {"blank number line", "  \r\n7\r\n", {number(0.0f), number(7.0f), kEndAsNumber}},
    {"numbers on one line",
     "1,2 3,\r\n",
     {number(1.0f), number(2.0f), number(3.0f), number(0.0f), kEndAsNumber}},
    {"comma first number", ",5\r\n", {number(0.0f), number(5.0f)}},
    {"number then text", "5 abc\r\n", {number(5.0f), text("abc"), kEndAsText}},
    {"number line read as text", " 12.34 \r\n", {text("12.34"), kEndAsText}},
    {"text line read as number", "abc\r\n", {number(0.0f), kEndAsNumber}},
    {"plus sign", "+3\r\n", {number(3.0f)}},
    {"point without decimals", "5.\r\n", {number(5.0f)}},
    {"point alone", ".\r\n", {number(0.0f)}},
    {"sign alone", "-\r\n", {number(0.0f)}},
    {"exponent without digits", "1E\r\n2E+\r\n", {number(1.0f), number(2.0f)}},
    {"letters after a number", "12abc\r\n", {number(12.0f)}},
    {"letters after an exponent", "1E5x\r\n", {number(1e5f)}},
    {"second point", "1.25.3\r\n", {number(1.25f)}},
    {"double sign", "--5\r\n", {number(0.0f)}},
    {"hexadecimal is not a number", "0x10\r\n", {number(0.0f)}},
    {"infinity is not a number", "inf\r\nnan\r\n", {number(0.0f), number(0.0f)}},
    {"leading zeros", "000012.500\r\n", {number(12.5f)}},
    {"zero with a huge exponent", "0E999999999999\r\n", {number(0.0f)}},
    // A number too large for a single fails, but its item is read: the next read goes on after it.
    {"too large", "1E39\r\n-1E39\r\n 5 \r\n", {kTooLargeNumber, kTooLargeNumber, number(5.0f)}},
    {"too small", "1E-50\r\n-1E-50\r\n", {number(0.0f), number(0.0f)}},
    {"huge exponent", "1E99999999999999999999\r\n", {kTooLargeNumber, kEndAsNumber}},
    {"largest single", "3.4028235E38\r\n", {number(FLT_MAX)}},
    {"just above a halfway point",
     "1.0000000596046447753906251\r\n",
     {number(1.00000011920928955078125f)}},
    {"a record",
     "Kone 1\r\n 1.5 \r\n 2.25 \r\n 3 \r\n .75 \r\n 7.5 \r\n\r\n",
     {text("Kone 1"), number(1.5f), number(2.25f), number(3.0f), number(0.75f), number(7.5f),
      text(""), kEndAsText}},
};

TEST_F(FilesTest, ReadsItemsAsWrittenInTheTable) {
  for (const ItemCase& item_case : kItemCases) {
    SCOPED_TRACE(item_case.label);
    // The same name for each case: the file is replaced, which works because the channel was
    // closed at the end of the round before.
    dir_.write("items.dat", item_case.bytes);
    files_.openFile("items.dat", 1, FileMode::Input);
    for (std::size_t index = 0; index < item_case.reads.size(); ++index) {
      SCOPED_TRACE("read " + std::to_string(index + 1));
      const Read& expected = item_case.reads[index];
      switch (expected.kind) {
        case Read::Kind::Text:
          EXPECT_EQ(files_.readText(1), expected.text);
          break;
        case Read::Kind::Number:
          // Compared exactly and with no tolerance, since a decimal has one right single.
          EXPECT_EQ(files_.readNumber(1), expected.number);
          break;
        case Read::Kind::EndAsText:
          EXPECT_EQ(failureOf([&] { files_.readText(1); }), FailureKind::EndOfFile);
          break;
        case Read::Kind::EndAsNumber:
          EXPECT_EQ(failureOf([&] { files_.readNumber(1); }), FailureKind::EndOfFile);
          break;
        case Read::Kind::TooLargeNumber:
          // The item counts as read although the call throws, so the next entry in the list
          // expects the item behind it.
          EXPECT_EQ(failureOf([&] { files_.readNumber(1); }), FailureKind::Overflow);
          break;
        case Read::Kind::DamagedEndAsText:
          // Unlike an item too large, the damage is not passed over: a second read at the same
          // place has to fail with the same line.
          EXPECT_EQ(failureAndLine([&] { files_.readText(1); }), damagedEndAt(expected.line));
          break;
        case Read::Kind::DamagedEndAsNumber:
          EXPECT_EQ(failureAndLine([&] { files_.readNumber(1); }), damagedEndAt(expected.line));
          break;
      }
    }
    // Reading past the end leaves the channel open.
    EXPECT_TRUE(files_.isOpen(1));
    // Frees channel 1; opening it again while in use would fail with ChannelAlreadyOpen.
    files_.closeFile(1);
  }
}

TEST_F(FilesTest, NegativeZeroReadsAsZero) {
  // Three ways to a negative zero: written as such, with an exponent, and by a value too small for
  // a single that rounds to zero.
  dir_.write("zero.dat", "-0\r\n-0.0E5\r\n-1E-60\r\n");
  files_.openFile("zero.dat", 1, FileMode::Input);
  for (int line = 1; line <= 3; ++line) {
    SCOPED_TRACE(line);
    const float value = files_.readNumber(1);
    EXPECT_EQ(value, 0.0f);
    // Minus zero compares equal to zero, so only the sign bit can tell that the sign is gone.
    EXPECT_FALSE(std::signbit(value));
  }
}

// Each decimal must give the single nearest to its exact value, ties to even. The C library's
// own conversion serves as the reference; the cases sit on or next to halfway points, where a
// conversion through double rounds twice and goes wrong.
TEST_F(FilesTest, NumbersAreRoundedOnceToTheNearestSingle) {
  // 16777217 is 2 to the 24th plus 1, midway between the singles 16777216 and 16777218, and goes
  // to the even one below. The value ending in 6251 lies a hair above 1 plus 2 to the minus 24th;
  // a double drops that hair and leaves an exact tie, which then wrongly goes down to 1. 7.1E-46
  // is just over half of the smallest single and so rounds up to it, not to zero.
  const std::vector<std::string> decimals = {
      "0.1",
      "12.34",
      "16777217",                     // halfway between two singles: even is below
      "16777219",                     // halfway: even is above
      "33554434",                     // halfway at the next binade
      "1.0000000596046447753906251",  // just above halfway; through double it lands on it
      "1.0000000596046447753906249",  // just below halfway
      "1.00000005960464477539062500000000000000000000000000000000000000000000000000001",
      "3.4028234E38",
      "3.4028235677973366E38",  // just below the halfway point to overflow
      "1.17549435E-38",
      "1.4E-45",
      "7.1E-46",
      "0.000000000000000000000000000000000000000000000000000000000000000012345",
      "123456789012345678901234567890",
      "99999999999999999999999999999999999999.5",
      "8.589973E9",
  };
  dir_.write("decimals.dat", [&] {
    std::string bytes;
    // Each decimal is written twice, plain and with a minus, hence the two reads for each in the
    // loop below.
    for (const std::string& decimal : decimals) bytes += decimal + "\r\n-" + decimal + "\r\n";
    return bytes;
  }());
  files_.openFile("decimals.dat", 1, FileMode::Input);
  for (const std::string& decimal : decimals) {
    SCOPED_TRACE(decimal);
    const float expected = std::strtof(decimal.c_str(), nullptr);
    // Guards the table: a decimal that rounds to infinity does not belong here, as readNumber
    // answers that with a failure and not a value.
    ASSERT_TRUE(std::isfinite(expected));
    EXPECT_EQ(files_.readNumber(1), expected);
    EXPECT_EQ(files_.readNumber(1), -expected);
  }
}

TEST_F(FilesTest, DExponentReadsLikeEExponent) {
  const std::vector<std::string> mantissas = {"1.5", "7", "-2.25", ".125", "9.999999"};
  const std::vector<std::string> exponents = {"0", "+3", "-7", "30", "-40"};
  std::string bytes;
  for (const std::string& mantissa : mantissas) {
    for (const std::string& exponent : exponents) {
      // One line for each pair, such as "1.5D+3,1.5E+3", so that the two readings follow each
      // other.
      bytes += mantissa + "D" + exponent + "," + mantissa + "E" + exponent + "\r\n";
    }
  }
  dir_.write("exponents.dat", bytes);
  files_.openFile("exponents.dat", 1, FileMode::Input);
  for (std::size_t index = 0; index < mantissas.size() * exponents.size(); ++index) {
    SCOPED_TRACE(index);
    const float with_d = files_.readNumber(1);
    EXPECT_EQ(with_d, files_.readNumber(1));
    // Without this, two numbers that both wrongly came out as 0 would pass for equal. The smallest
    // pair, .125 with exponent -40, is still above zero as a single.
    EXPECT_NE(with_d, 0.0f);
  }
}

// A byte 26 beyond the first reading buffer: the CR LF before it is split by the buffer's edge
// and counts as one line end, and what lies behind it is looked at past long runs of what
// reads as nothing.
TEST_F(FilesTest, AnEndMarkFarIntoTheFileIsTheEndOrDamageAtItsLine) {
  const std::string first_line(64 * 1024 - 1, 'x');  // its CR is the buffer's last byte
  // Both runs are longer than the 64 KiB buffer, so the search behind the mark has to go on over
  // several refills. The second end mark and the line ends between them count as nothing too.
  const std::string nothing = std::string(100000, ' ') + "\r\n\x1a\r\n" + std::string(70000, '\n');
  struct {
    const char* label;
    std::string behind;
    std::string outcome;
  } cases[] = {
      {"only what reads as nothing", nothing,
       failureAndLine([] { throw Failure(FailureKind::EndOfFile); })},
      {"a record far behind", nothing + "b\r\n", damagedEndAt(2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    dir_.write("far.dat", first_line + "\r\n\x1a" + c.behind);
    files_.openFile("far.dat", 1, FileMode::Input);
    EXPECT_EQ(files_.readText(1), first_line);
    EXPECT_EQ(failureAndLine([&] { files_.readText(1); }), c.outcome);
    files_.closeFile(1);
  }
}

// An item that runs into a byte 26 stops before it; whether the byte is damage is asked apart.
TEST_F(FilesTest, AnItemThatRunsIntoAnEndMarkTellsWhetherItIsDamage) {
  struct {
    const char* label;
    std::string bytes;
    std::string outcome;
  } cases[] = {
      {"at the end", " 20\x1a", "none"},
      {"with a record behind", " 20\x1a\r\nb\r\n", damagedEndAt(1)},
      // As the next read would, also after the line end.
      {"behind a line end",
       " 20\r\n\x1a"
       "b",
       damagedEndAt(2)},
      {"none there", " 20\r\nb", "none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    dir_.write("cut.dat", c.bytes);
    files_.openFile("cut.dat", 1, FileMode::Input);
    // The number itself reads as 20 in each case, even where the mark cuts its line short; the
    // read does not tell of the damage.
    EXPECT_EQ(files_.readNumber(1), 20.0f);
    EXPECT_EQ(failureAndLine([&] { files_.failAtDamagedEndMark(1); }), c.outcome);
    files_.closeFile(1);
  }
}

// The text's last line, for telling of a record cut short: an old editor's end mark and what
// reads as nothing behind it are not part of the text.
TEST_F(FilesTest, TheLastLineOfTheTextIsFoundBeforeATrailingEndMark) {
  // What reads as nothing is taken off the end back to the first mark: " 5", a mark, blanks, a
  // mark and a line feed come down to " 5", which lacks its line end. With data behind the mark
  // nothing is taken off, and the b of the last case is itself an unfinished line.
  struct {
    const char* label;
    std::string bytes;
    bool lacks_line_end;
  } cases[] = {
      {"line end last", "a\r\n 5 \r\n", false},
      {"cut last line", "a\r\n 5", true},
      {"lone CR last, as the reader ends a line", "a\r 5\r", false},
      {"lone CR before an end mark", "a\r 5\r\x1a", false},
      {"blank after a lone CR", "a\r 5\r ", true},
      {"empty file", "", false},
      {"end mark last", "a\r\n\x1a", false},
      {"end mark after a cut line", "a\r\n 5 \x1a", true},
      {"end mark then line ends", "a\r\n\x1a\r\n", false},
      {"end marks and blanks", " 5\x1a  \x1a\n", true},
      {"end mark alone", "\x1a", false},
      {"long run of blanks after the end mark", "a\r\n\x1a" + std::string(10000, ' '), false},
      {"data after the end mark",
       "a\r\n\x1a"
       "b",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    dir_.write("last.dat", c.bytes);
    // Takes the path and not a channel, so it needs no open channel and disturbs no reading
    // position.
    EXPECT_EQ(lastLineLacksLineEnd(dir_.file("last.dat")), c.lacks_line_end);
  }
}

// Many lines of many lengths, so that items, quotes and CR LF pairs fall across the reading
// buffer's edges at every kind of place.
TEST_F(FilesTest, ItemsAcrossBufferEdgesReadWhole) {
  std::string bytes;
  std::vector<Read> reads;
  for (int line = 0; line < 200000; ++line) {
    // Lengths run through 0 to 52 and letters through 26, while the line's form repeats every 5.
    // These numbers share no factor, so every form meets every length.
    const std::string filler(static_cast<std::size_t>(line % 53),
                             static_cast<char>('a' + line % 26));
    switch (line % 5) {
      case 0:
        // The x keeps the item from being empty when the filler is; the blanks around it must be
        // gone when it is read.
        bytes += "  " + filler + "x  \r\n";
        reads.push_back(text(filler + "x"));
        break;
      case 1:
        // Appended piece by piece: GCC 12 at -O2 and above warns of an overlap in
        // " " + std::to_string(...) that cannot happen (-Wrestrict).
        bytes.append(" ").append(std::to_string(line)).append(".5 \r\n");
        // Exact in a single: even 199999.5 needs just 19 binary digits of the 24 there are.
        reads.push_back(number(static_cast<float>(line) + 0.5f));
        break;
      case 2:
        // The quotes keep the comma and the blank inside the item, where a plain item would end at
        // the comma.
        bytes += "\"" + filler + ", q\"\r\n";
        reads.push_back(text(filler + ", q"));
        break;
      case 3:
        bytes += "\r\n";
        reads.push_back(text(""));
        break;
      case 4:
        bytes += filler + "," + std::to_string(line) + "\r\n";
        reads.push_back(text(filler));
        reads.push_back(number(static_cast<float>(line)));
        break;
    }
  }
  dir_.write("long.dat", bytes);
  files_.openFile("long.dat", 1, FileMode::Input);
  for (std::size_t index = 0; index < reads.size(); ++index) {
    const Read& expected = reads[index];
    // Fatal assertions, since after one wrong item all 240000 reads could be out of step and each
    // would report a failure.
    if (expected.kind == Read::Kind::Text) {
      ASSERT_EQ(files_.readText(1), expected.text) << "item " << index;
    } else {
      ASSERT_EQ(files_.readNumber(1), expected.number) << "item " << index;
    }
  }
  EXPECT_EQ(failureOf([&] { files_.readText(1); }), FailureKind::EndOfFile);
}

// --- Writing lines ------------------------------------------------------------------------------

TEST_F(FilesTest, WritesLinesByteForByte) {
  files_.openFile("out.dat", 2, FileMode::Output);
  // A positive number gets a blank where the minus would stand and one behind it; the zero before
  // the point is left out, so -0.5 becomes "-.5 ".
  files_.writeLine(2, 12.34f);
  files_.writeLine(2, -0.5f);
  files_.writeLine(2, "");
  files_.writeLine(2, "Kone 1");
  // Text is written as it is: no quotes are put around the comma and no blanks are cut, although
  // reading this line back would split it.
  files_.writeLine(2, "  \x84\x94, \"x\"  ");
  // The s suffix keeps the zero byte inside the string; a plain literal would end there. The
  // expected bytes below need it for the same reason.
  files_.writeLine(2, "nul\0byte"s);
  files_.closeFile(2);
  EXPECT_EQ(dir_.read("out.dat"),
            " 12.34 \r\n-.5 \r\n\r\nKone 1\r\n  \x84\x94, \"x\"  \r\nnul\0byte\r\n"s);
}

TEST_F(FilesTest, WrittenRecordsReadBack) {
  const std::vector<float> values = {0.0f, 12.34f, 1.5f, 99.99f, 1234.56f, 0.01f, 7.0f};
  files_.openFile("records.dat", 2, FileMode::Output);
  for (int record = 0; record < 3000; ++record) {
    files_.writeLine(2, "Kone " + std::to_string(record));
    for (int field = 0; field < 5; ++field) {
      // The start moves on by one with each record, so all seven values come up in each of the
      // five fields.
      files_.writeLine(2, values[static_cast<std::size_t>(record + field) % values.size()]);
    }
  }
  // An empty text behind the last record, which has to read back as an item of its own before the
  // end of the file.
  files_.writeLine(2, "");
  files_.closeFile(2);

  files_.openFile("records.dat", 1, FileMode::Input);
  for (int record = 0; record < 3000; ++record) {
    ASSERT_EQ(files_.readText(1), "Kone " + std::to_string(record));
    for (int field = 0; field < 5; ++field) {
      // Exact equality again: the digits written must be enough to give back the same single.
      ASSERT_EQ(files_.readNumber(1),
                values[static_cast<std::size_t>(record + field) % values.size()])
          << "record " << record << " field " << field;
    }
  }
  EXPECT_EQ(files_.readText(1), "");
  EXPECT_EQ(failureOf([&] { files_.readText(1); }), FailureKind::EndOfFile);
}

TEST_F(FilesTest, LineLongerThanTheBufferIsWrittenWhole) {
  std::string line(300 * 1024, 'x');
  // A different letter at every thousandth byte, so that a piece lost, repeated or put in the
  // wrong place changes the result. The steps are even and x is an odd letter of the row, so a
  // mark never looks like its surroundings.
  for (std::size_t at = 0; at < line.size(); at += 1000)
    line[at] = static_cast<char>('a' + at % 26);
  files_.openFile("long.dat", 2, FileMode::Output);
  // A short line first, so that the long one arrives while something is still held; the order of
  // the two must be kept.
  files_.writeLine(2, "first");
  files_.writeLine(2, line);
  files_.writeLine(2, "last");
  files_.closeFile(2);
  EXPECT_EQ(dir_.read("long.dat"), "first\r\n" + line + "\r\nlast\r\n");
}

TEST_F(FilesTest, OutputEmptiesAnExistingFileAtOnce) {
  dir_.write("old.dat", "old contents\r\n");
  files_.openFile("old.dat", 2, FileMode::Output);
  // Read while the channel is open and nothing has been written: the emptying belongs to the open,
  // not to the first line or the close.
  EXPECT_EQ(dir_.read("old.dat"), "");
  files_.closeFile(2);
  EXPECT_EQ(dir_.read("old.dat"), "");
}

TEST_F(FilesTest, SyncPutsHeldLinesInTheFile) {
  files_.openFile("sync.dat", 2, FileMode::Output);
  files_.writeLine(2, "one");
  files_.syncFile(2);
  // The channel is still open here, so the line is in the file because of the sync and not because
  // of a close.
  EXPECT_EQ(dir_.read("sync.dat"), "one\r\n");
  files_.writeLine(2, "two");
  files_.closeFile(2);
  EXPECT_EQ(dir_.read("sync.dat"), "one\r\ntwo\r\n");
}

TEST_F(FilesTest, ProgramEndWritesOutEveryChannel) {
  {
    // Nothing is closed by hand in this block; the destructor has to write out both channels, 255
    // being the highest number allowed.
    FileChannels files(dir_.path());
    files.openFile("a.dat", 2, FileMode::Output);
    files.openFile("b.dat", 255, FileMode::Output);
    files.writeLine(2, "a");
    files.writeLine(255, 1.5f);
  }
  EXPECT_EQ(dir_.read("a.dat"), "a\r\n");
  EXPECT_EQ(dir_.read("b.dat"), " 1.5 \r\n");

  files_.openFile("c.dat", 2, FileMode::Output);
  files_.openFile("a.dat", 1, FileMode::Input);
  files_.writeLine(2, "c");
  // The same for closeAll, which must close readers as well as writers and leave the object fit
  // for use.
  files_.closeAll();
  EXPECT_FALSE(files_.isOpen(1));
  EXPECT_FALSE(files_.isOpen(2));
  EXPECT_EQ(dir_.read("c.dat"), "c\r\n");
}

// --- Channels -----------------------------------------------------------------------------------

TEST_F(FilesTest, ChannelsOutsideTheRangeAreRefused) {
  dir_.write("a.dat", "a\r\n");
  // The neighbours of the allowed range 1 to 255 on both sides, and one number far outside it.
  for (int channel : {0, -1, 256, 1000}) {
    SCOPED_TRACE(channel);
    EXPECT_EQ(failureOf([&] { files_.openFile("a.dat", channel, FileMode::Input); }),
              FailureKind::BadChannel);
    EXPECT_EQ(failureOf([&] { files_.openFile("b.dat", channel, FileMode::Output); }),
              FailureKind::BadChannel);
    EXPECT_EQ(failureOf([&] { files_.readText(channel); }), FailureKind::BadChannel);
    EXPECT_EQ(failureOf([&] { files_.readNumber(channel); }), FailureKind::BadChannel);
    EXPECT_EQ(failureOf([&] { files_.writeLine(channel, "x"); }), FailureKind::BadChannel);
    EXPECT_EQ(failureOf([&] { files_.writeLine(channel, 1.0f); }), FailureKind::BadChannel);
    EXPECT_EQ(failureOf([&] { files_.closeFile(channel); }), FailureKind::BadChannel);
    EXPECT_EQ(failureOf([&] { files_.syncFile(channel); }), FailureKind::BadChannel);
    // isOpen does not throw for a number out of range; it answers false.
    EXPECT_FALSE(files_.isOpen(channel));
  }
  // The number is checked before the file is touched, so the refused output made no file.
  EXPECT_FALSE(dir_.exists("b.dat"));
}

TEST_F(FilesTest, ClosedChannelsAreRefusedButCloseQuietly) {
  for (int channel : {1, 2, 255}) {
    SCOPED_TRACE(channel);
    EXPECT_EQ(failureOf([&] { files_.readText(channel); }), FailureKind::BadChannel);
    EXPECT_EQ(failureOf([&] { files_.readNumber(channel); }), FailureKind::BadChannel);
    EXPECT_EQ(failureOf([&] { files_.writeLine(channel, "x"); }), FailureKind::BadChannel);
    EXPECT_EQ(failureOf([&] { files_.writeLine(channel, 1.0f); }), FailureKind::BadChannel);
    EXPECT_EQ(failureOf([&] { files_.syncFile(channel); }), FailureKind::BadChannel);
    // Closing is the one call that a closed channel takes quietly. A number out of range is
    // refused even here, as the test above shows.
    EXPECT_EQ(failureOf([&] { files_.closeFile(channel); }), std::nullopt);
  }
  dir_.write("a.dat", "a\r\n");
  files_.openFile("a.dat", 1, FileMode::Input);
  files_.closeFile(1);
  EXPECT_FALSE(files_.isOpen(1));
  EXPECT_EQ(failureOf([&] { files_.closeFile(1); }), std::nullopt);
  EXPECT_EQ(failureOf([&] { files_.readText(1); }), FailureKind::BadChannel);
}

TEST_F(FilesTest, ChannelsWorkOnlyInTheirOwnDirection) {
  dir_.write("in.dat", "a\r\n");
  files_.openFile("in.dat", 1, FileMode::Input);
  files_.openFile("out.dat", 2, FileMode::Output);
  EXPECT_EQ(failureOf([&] { files_.writeLine(1, "x"); }), FailureKind::BadChannel);
  EXPECT_EQ(failureOf([&] { files_.writeLine(1, 1.0f); }), FailureKind::BadChannel);
  EXPECT_EQ(failureOf([&] { files_.readText(2); }), FailureKind::BadChannel);
  EXPECT_EQ(failureOf([&] { files_.readNumber(2); }), FailureKind::BadChannel);
  // The refused writes have not moved the reader: its first item is still the next one.
  EXPECT_EQ(files_.readText(1), "a");
  files_.closeAll();
  EXPECT_EQ(dir_.read("in.dat"), "a\r\n");
  EXPECT_EQ(dir_.read("out.dat"), "");
}

TEST_F(FilesTest, OpeningAnOpenChannelDisturbsNothing) {
  dir_.write("a.dat", "a\r\nb\r\n");
  dir_.write("keep.dat", "keep\r\n");
  files_.openFile("a.dat", 1, FileMode::Input);
  EXPECT_EQ(files_.readText(1), "a");
  // Output would empty keep.dat, so the channel has to be checked before the file is opened. The
  // two checks below show that the file is whole and that the first reader goes on at its second
  // line.
  EXPECT_EQ(failureOf([&] { files_.openFile("keep.dat", 1, FileMode::Output); }),
            FailureKind::ChannelAlreadyOpen);
  EXPECT_EQ(failureOf([&] { files_.openFile("a.dat", 1, FileMode::Input); }),
            FailureKind::ChannelAlreadyOpen);
  EXPECT_EQ(dir_.read("keep.dat"), "keep\r\n");
  EXPECT_EQ(files_.readText(1), "b");
}

TEST_F(FilesTest, AFailedOpenLeavesTheChannelClosed) {
  // Opening for input does not create a missing file, and the failure leaves channel 1 free for
  // the open further down.
  EXPECT_EQ(failureOf([&] { files_.openFile("vekaro42.dat", 1, FileMode::Input); }),
            FailureKind::FileNotFound);
  EXPECT_FALSE(files_.isOpen(1));
  EXPECT_FALSE(dir_.exists("vekaro42.dat"));
  dir_.write("vekaro42.dat", "x\r\n");
  files_.openFile("vekaro42.dat", 1, FileMode::Input);
  EXPECT_EQ(files_.readText(1), "x");
}

#ifdef _WIN32
// Wine takes a name longer than its file system allows for one not found, where Windows calls
// it invalid.
bool underWine() {
  // Wine's ntdll exports this function and that of Windows does not.
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}
#endif

TEST_F(FilesTest, BadNamesAreRefused) {
  // Longer than the 255 that common file systems allow for one part of a path.
  const std::string too_long(300, 'a');
  struct Case {
    const char* label;
    std::function<void()> operation;
    FailureKind expected;
  };
  const std::vector<Case> cases = {
      {"empty input name", [&] { files_.openFile("", 1, FileMode::Input); },
       FailureKind::BadChannel},
      {"empty output name", [&] { files_.openFile("", 2, FileMode::Output); },
       FailureKind::BadChannel},
      {"long input name", [&] { files_.openFile(too_long, 1, FileMode::Input); },
       FailureKind::BadFileName},
      {"long output name", [&] { files_.openFile(too_long, 2, FileMode::Output); },
       FailureKind::BadFileName},
      {"name with a zero byte", [&] { files_.openFile("a.dat\0x"s, 2, FileMode::Output); },
       FailureKind::BadFileName},
      {"input in a missing directory",
       [&] { files_.openFile("puuttuu/a.dat", 1, FileMode::Input); }, FailureKind::PathNotFound},
      {"output in a missing directory",
       [&] { files_.openFile("puuttuu/a.dat", 2, FileMode::Output); }, FailureKind::PathNotFound},
      {"output under a file", [&] { files_.openFile("a.dat/b.dat", 2, FileMode::Output); },
       FailureKind::PathNotFound},
      {"input of a directory", [&] { files_.openFile("hakemisto", 1, FileMode::Input); },
       FailureKind::NotRegularFile},
      {"output onto a directory", [&] { files_.openFile("hakemisto", 2, FileMode::Output); },
       FailureKind::NotRegularFile},
  };
  dir_.write("a.dat", "a\r\n");
  // The table above only holds the operations. They run in the loop below, so the file and the
  // folder they count on are in place by then.
  ASSERT_EQ(::mkdir(dir_.file("hakemisto").c_str(), 0755), 0);
  for (const Case& item : cases) {
    SCOPED_TRACE(item.label);
#ifdef _WIN32
    // rfind from position 0 asks whether the label begins with "long ", so the wording of those
    // two labels matters: a new label changes what is skipped.
    if (underWine() && std::string(item.label).rfind("long ", 0) == 0) continue;
#endif
    EXPECT_EQ(failureOf(item.operation), item.expected);
    EXPECT_FALSE(files_.isOpen(1));
    EXPECT_FALSE(files_.isOpen(2));
  }
  // A name cut at its zero byte would have opened a.dat for output and emptied it.
  EXPECT_EQ(dir_.read("a.dat"), "a\r\n");
}

// What follows sets up its fixtures with what POSIX alone has: symbolic links (a privilege on
// Windows), a child made by fork as another user, file modes, and resource limits. The Windows
// file layer's own tests (file_layer_windows_test.cpp) cover its refusals.
#ifndef _WIN32

// --- Symbolic links -----------------------------------------------------------------------------

TEST_F(FilesTest, OutputNeverFollowsASymbolicLink) {
  dir_.write("kohde.dat", "muiden tiedot\r\n");
  // The link's target is relative and so means the file beside the link. The second link points to
  // a name that does not exist, where an open that followed it would create the file.
  ASSERT_EQ(::symlink("kohde.dat", dir_.file("valiaik.tmp").c_str()), 0);
  ASSERT_EQ(::symlink("uusi.dat", dir_.file("orpo.tmp").c_str()), 0);

  // The refusal must come at the open, since an open for output that followed the link would
  // already have emptied the other file.
  EXPECT_EQ(failureOf([&] { files_.openFile("valiaik.tmp", 2, FileMode::Output); }),
            FailureKind::AccessRefused);
  EXPECT_FALSE(files_.isOpen(2));
  EXPECT_EQ(dir_.read("kohde.dat"), "muiden tiedot\r\n");

  EXPECT_EQ(failureOf([&] { files_.openFile("orpo.tmp", 2, FileMode::Output); }),
            FailureKind::AccessRefused);
  EXPECT_FALSE(dir_.exists("uusi.dat"));

  // Reading through a link cannot harm anything.
  files_.openFile("valiaik.tmp", 1, FileMode::Input);
  EXPECT_EQ(files_.readText(1), "muiden tiedot");
}

// --- Refusals by the system ---------------------------------------------------------------------

// Runs the operation in a child process that cannot write the test directory: as an ordinary
// user when the tests run as root (who is refused nothing), and against a read-only directory
// in either case.
class RefusalTest : public FilesTest {
 protected:
  // Both share the child's exit status with the failure kinds. A status carries eight bits, so the
  // kinds have to stay below 200 for the parent to tell the three apart.
  static constexpr int kNoFailure = 200;
  static constexpr int kChildBroke = 201;

  // The child reports through its exit status: the number of the failure kind, or one of the two
  // codes above. What the operation does to the channels happens in the child's copy, so the
  // parent's stay closed and the next operation can use the same number. A child that could not
  // run fails the test here, since an empty result alone would mean success.
  std::optional<FailureKind> failureAsOrdinaryUser(const std::function<void()>& operation) {
    // The child gets a copy of the output buffers; emptied first, they hold nothing that could be
    // printed twice.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
      // The groups go before the user: once the process has given up root it may no longer change
      // them. An ordinary user skips all this, being refused already.
      if (::geteuid() == 0 &&
          (::setresgid(65534, 65534, 65534) != 0 || ::setgroups(0, nullptr) != 0 ||
           ::setresuid(65534, 65534, 65534) != 0)) {
        ::_exit(kChildBroke);
      }
      int code = kNoFailure;
      // Nothing may get out of here: an exception would carry the child on into the test runner,
      // as a second copy of the parent. For the same reason it leaves by _exit, which runs no exit
      // handlers.
      try {
        operation();
      } catch (const Failure& failure) {
        code = static_cast<int>(failure.kind());
      } catch (...) {
        code = kChildBroke;
      }
      ::_exit(code);
    }
    int status = 0;
    // The order counts: waitpid is reached only with a real child, and the status is read only
    // once waitpid has filled it in.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) == kChildBroke) {
      ADD_FAILURE() << "the child process could not run the operation";
      return std::nullopt;
    }
    if (WEXITSTATUS(status) == kNoFailure) return std::nullopt;
    return static_cast<FailureKind>(WEXITSTATUS(status));
  }

  // The folder's own mode comes last, because without the right to write in it no file could be
  // made there any more. The files stay readable to the parent except the one with mode 0000.
  void SetUp() override {
    dir_.write("vekaro42.dat", "vanha\r\n");
    dir_.write("suojattu.dat", "suojattu\r\n");
    dir_.write("salainen.dat", "salainen\r\n");
    ASSERT_EQ(::chmod(dir_.file("suojattu.dat").c_str(), 0444), 0);
    ASSERT_EQ(::chmod(dir_.file("salainen.dat").c_str(), 0000), 0);
    ASSERT_EQ(::chmod(dir_.path().c_str(), 0555), 0);
  }
};

TEST_F(RefusalTest, ReadOnlyFilesAndDirectoriesAreRefused) {
  struct Case {
    const char* label;
    std::function<void()> operation;
  };
  const std::vector<Case> cases = {
      {"create in the directory", [&] { files_.openFile("valiaik.tmp", 2, FileMode::Output); }},
      {"empty a read-only file", [&] { files_.openFile("suojattu.dat", 2, FileMode::Output); }},
      {"read an unreadable file", [&] { files_.openFile("salainen.dat", 1, FileMode::Input); }},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.label);
    // The same answer for three causes: no right to create in the folder, to write the file, or to
    // read it.
    EXPECT_EQ(failureAsOrdinaryUser(item.operation), FailureKind::AccessRefused);
  }
  EXPECT_FALSE(dir_.exists("valiaik.tmp"));
  EXPECT_FALSE(dir_.exists("uusi.dat"));
  EXPECT_EQ(dir_.read("vekaro42.dat"), "vanha\r\n");
  EXPECT_EQ(dir_.read("suojattu.dat"), "suojattu\r\n");
}

TEST_F(RefusalTest, ReadableFilesStillRead) {
  EXPECT_EQ(failureAsOrdinaryUser([&] {
              files_.openFile("vekaro42.dat", 1, FileMode::Input);
              // A failed expectation in the child would not reach the parent, so a wrong text is
              // thrown as a failure, which comes back in the exit status.
              if (files_.readText(1) != "vanha") throw Failure(FailureKind::DeviceError);
            }),
            std::nullopt);
}

// A file-size limit refuses a write as a full disk does, under a failure kind of its own. Writing
// past it raises SIGXFSZ, which ends the process unless ignored; the limit and the signal are
// put back afterwards.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    // The signal is ignored before the limit is set, and the destructor goes the other way round,
    // so at no moment does the limit hold while the signal could end the process.
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &old_limit_);
    // Only the soft limit is lowered. The hard one stays, since a process without privileges could
    // not raise it again in the destructor.
    rlimit limit = old_limit_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_limit_);
    std::signal(SIGXFSZ, old_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_limit_{};
  void (*old_handler_)(int) = SIG_DFL;
};

TEST_F(FilesTest, AFileSizeLimitFailsTheCloseThatWritesOut) {
  const std::string line(99, 'x');
  {
    FileSizeLimit limit(1000);
    files_.openFile("full.dat", 2, FileMode::Output);
    // Twenty lines of 101 bytes make 2020, over the limit but still held in the buffer, so no
    // write fails here and the close is the first to meet the limit.
    for (int count = 0; count < 20; ++count) files_.writeLine(2, line);
    EXPECT_EQ(failureOf([&] { files_.closeFile(2); }), FailureKind::FileSizeLimit);
  }
  // A close that fails still closes the channel, and closing once more is quiet.
  EXPECT_FALSE(files_.isOpen(2));
  EXPECT_EQ(failureOf([&] { files_.closeFile(2); }), std::nullopt);
  // The part that fitted was written: the short write was followed up, not taken for all.
  std::string all;
  for (int count = 0; count < 20; ++count) all += line + "\r\n";
  EXPECT_EQ(dir_.read("full.dat"), all.substr(0, 1000));
}

TEST_F(FilesTest, AFileSizeLimitFailsTheWriteThatReachesIt) {
  FileSizeLimit limit(1000);
  files_.openFile("full.dat", 2, FileMode::Output);
  std::optional<FailureKind> failure;
  // Goes on until held lines have to be written out. 10000 lines of 23 bytes are 230000 bytes, so
  // the bound just keeps the loop from running forever if no failure comes.
  for (int count = 0; count < 10000 && !failure; ++count) {
    failure = failureOf([&] { files_.writeLine(2, "a line of some length"); });
  }
  EXPECT_EQ(failure, FailureKind::FileSizeLimit);
  // A failed write leaves the channel open, unlike a failed close; the caller still has to close
  // it.
  EXPECT_TRUE(files_.isOpen(2));
  // The lines that failed are not tried again: closing after the failure succeeds.
  EXPECT_EQ(failureOf([&] { files_.closeFile(2); }), std::nullopt);
  EXPECT_FALSE(files_.isOpen(2));
}

TEST_F(FilesTest, AFileSizeLimitFailsALongLineAndASync) {
  FileSizeLimit limit(1000);
  files_.openFile("long.dat", 2, FileMode::Output);
  // This line is too long to be held, so the write itself fails. The 2000 bytes further down are
  // held without complaint, and it takes the sync to meet the limit.
  EXPECT_EQ(failureOf([&] { files_.writeLine(2, std::string(200 * 1024, 'x')); }),
            FailureKind::FileSizeLimit);
  files_.closeFile(2);
  files_.openFile("sync.dat", 2, FileMode::Output);
  files_.writeLine(2, std::string(2000, 'y'));
  EXPECT_EQ(failureOf([&] { files_.syncFile(2); }), FailureKind::FileSizeLimit);
}

// Leaves the process without a free descriptor for as long as the object lives; the old limit
// comes back with its destructor.
class OpenFileLimit {
 public:
  OpenFileLimit() {
    ::getrlimit(RLIMIT_NOFILE, &old_limit_);
    // The lowest free descriptor becomes the limit, so the next open has none left.
    const int free_descriptor = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ::close(free_descriptor);
    rlimit limit = old_limit_;
    // The limit is one above the highest number allowed: if 5 is the lowest free one, a limit of 5
    // allows 0 to 4, which are all taken.
    limit.rlim_cur = static_cast<rlim_t>(free_descriptor);
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }
  ~OpenFileLimit() { ::setrlimit(RLIMIT_NOFILE, &old_limit_); }
  OpenFileLimit(const OpenFileLimit&) = delete;
  OpenFileLimit& operator=(const OpenFileLimit&) = delete;

 private:
  rlimit old_limit_{};
};

TEST_F(FilesTest, RunningOutOfDescriptorsIsTooManyFiles) {
#ifdef NOPEUSTESTI_SANITIZED
  // The sanitizers' runtime needs descriptors of its own (a pipe to probe memory) and reports
  // false errors without them; the plain build runs this test.
  GTEST_SKIP() << "needs free file descriptors under the sanitizers";
#endif
  dir_.write("a.dat", "a\r\n");
  {
    OpenFileLimit limit;
    // Input and output are tried apart, since each must name the shortage itself and not call the
    // file missing.
    EXPECT_EQ(failureOf([&] { files_.openFile("a.dat", 1, FileMode::Input); }),
              FailureKind::TooManyFiles);
    EXPECT_EQ(failureOf([&] { files_.openFile("b.dat", 2, FileMode::Output); }),
              FailureKind::TooManyFiles);
  }
  // Checked with the limit lifted: the failed opens have left both channels closed, and the same
  // number opens and reads as usual.
  EXPECT_FALSE(files_.isOpen(1));
  EXPECT_FALSE(files_.isOpen(2));
  files_.openFile("a.dat", 1, FileMode::Input);
  EXPECT_EQ(files_.readText(1), "a");
}

#endif  // _WIN32

}  // namespace
}  // namespace nopeustesti
