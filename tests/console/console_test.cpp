/*
 * Drives a Console over a headless platform and checks what reaches the framebuffer, the cursor
 * and the current colour. The fixture tests draw or print through the console, then read
 * characters back out of the pixels, so text layout, scrolling and painting are tested by their
 * visible result. Clock, random and key tests build their own platform instead, because its time
 * or key queue must be set up first. The last tests call the numeric helpers directly, without a
 * console.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "text/number_format.h"

#include <cmath>
#include <limits>
#include "console/keys.h"
#include "platform/headless/headless_platform.h"
#include "support/screen_reader.h"

namespace nopeustesti::testing {
namespace {

class ConsoleTest : public ::testing::Test {
 protected:
  ConsoleTest() : console_(platform_) {
    console_.clearScreen();
    console_.enterGraphicsMode();
  }
  const Framebuffer& fb() const { return console_.framebuffer(); }

  // Must stay declared before console_: members are built in declaration order, and console_ is
  // constructed from this platform.
  HeadlessPlatform platform_;
  Console console_;
};

TEST_F(ConsoleTest, GraphicsModeStartsBlackWithColourFifteenAtTheTopLeft) {
  EXPECT_EQ(console_.currentColour(), 15);
  EXPECT_EQ(console_.cursorRow(), 1);
  EXPECT_EQ(console_.cursorColumn(), 1);
  for (const std::uint8_t pixel : fb().pixels) ASSERT_EQ(pixel, 0);
}

TEST_F(ConsoleTest, SecondGraphicsModeChangesNothing) {
  console_.setColor(12);
  console_.locate(5, 7);
  console_.printText("x", LineEnd::No);
  // A copy is needed here, since fb() returns a reference to the live framebuffer and comparing
  // that with itself would pass whatever changed.
  const Framebuffer before = fb();
  console_.enterGraphicsMode();
  EXPECT_EQ(fb().pixels, before.pixels);
  EXPECT_EQ(console_.currentColour(), 12);
  EXPECT_EQ(console_.cursorColumn(), 8);
}

TEST_F(ConsoleTest, ClearScreenKeepsTheColour) {
  console_.setColor(3);
  console_.printText("abc", LineEnd::No);
  console_.clearScreen();
  EXPECT_EQ(console_.currentColour(), 3);
  EXPECT_EQ(console_.cursorColumn(), 1);
  EXPECT_EQ(trimmedRow(fb(), 1), "");
}

TEST_F(ConsoleTest, ACharacterPaintsItsWholeCellAndABlankErasesIt) {
  console_.fillBox(0, 0, 639, 15, 9);  // row 1 all light blue
  console_.setColor(14);
  console_.printText("A", LineEnd::No);
  EXPECT_EQ(readCell(fb(), 1, 1).byte, 'A');
  EXPECT_EQ(readCell(fb(), 1, 1).colour, 14) << "the cell's background became 0";
  console_.locate(1, 1);
  console_.printText(" ", LineEnd::No);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 8; ++x) ASSERT_EQ(fb().at(x, y), 0);
  }
  EXPECT_EQ(fb().at(8, 0), 9) << "the next cell is untouched";
}

TEST_F(ConsoleTest, TextLongerThanTheRestOfTheLineStartsOnTheNextRow) {
  console_.locate(3, 75);
  console_.printText("abcdefgh", LineEnd::No);  // 8 > 6 columns left
  EXPECT_EQ(trimmedRow(fb(), 3), "");
  EXPECT_EQ(trimmedRow(fb(), 4), "abcdefgh");
  console_.locate(6, 75);
  console_.printText("abcdef", LineEnd::No);  // fits exactly
  EXPECT_EQ(readText(fb(), 6, 75, 6), "abcdef");
  // Column 81 is one past the last, a place locate() refuses but printing can reach. The wrap is
  // put off until something more is written, so the three bytes of the picture land at the start
  // of row 7.
  EXPECT_EQ(console_.cursorColumn(), 81);
  console_.printText("", LineEnd::No);
  console_.printUsing("###", 7);  // a picture is written where the cursor stands: wraps per byte
  EXPECT_EQ(readText(fb(), 7, 1, 3), "  7");
}

TEST_F(ConsoleTest, TextFromColumnOneWrapsByteByByte) {
  console_.locate(2, 1);
  // From column 1 a move to the next row would gain no room, so the text is split instead: 80
  // bytes fill row 2 and the other 5 go on row 3.
  console_.printText(std::string(85, 'x'), LineEnd::No);
  EXPECT_EQ(trimmedRow(fb(), 2), std::string(80, 'x'));
  EXPECT_EQ(trimmedRow(fb(), 3), std::string(5, 'x'));
}

TEST_F(ConsoleTest, LineEndOnTheLastRowsScrollsRowsOneToTwentyNine) {
  console_.locate(1, 1);
  console_.printText("first", LineEnd::No);
  console_.locate(2, 1);
  console_.printText("second", LineEnd::No);
  console_.locate(30, 1);
  console_.printText("bottom", LineEnd::No);
  console_.locate(29, 1);
  // The line end on row 29 moves the region up by one: "second" goes from row 2 to 1, "last" from
  // 29 to 28, and "first" is lost.
  console_.printText("last", LineEnd::Yes);
  EXPECT_EQ(trimmedRow(fb(), 1), "second");
  EXPECT_EQ(trimmedRow(fb(), 28), "last");
  EXPECT_EQ(trimmedRow(fb(), 29), "");
  EXPECT_EQ(trimmedRow(fb(), 30), "bottom") << "row 30 lies outside the scrolling region";
  EXPECT_EQ(console_.cursorRow(), 29);
  // A line end on row 30 scrolls the same region again, taking "last" from row 28 to 27, and
  // leaves the cursor on row 29, not 30.
  console_.locate(30, 1);
  console_.printText("", LineEnd::Yes);
  EXPECT_EQ(console_.cursorRow(), 29);
  EXPECT_EQ(trimmedRow(fb(), 27), "last");
}

TEST_F(ConsoleTest, NumbersAndPicturesGoThroughTheirForms) {
  console_.printNumber(43210.109375f, LineEnd::Yes);
  console_.printNumber(-1.5f, LineEnd::Yes);
  // 0.125 is exact in binary, so this is a true tie at two decimals. The expected 0.13 shows that
  // pictures round it away from zero, unlike coordinates, where halves go to the even neighbour.
  console_.printUsing("##.##", 0.125f);
  EXPECT_EQ(trimmedRow(fb(), 1), " 43210.11");
  EXPECT_EQ(trimmedRow(fb(), 2), "-1.5");
  EXPECT_EQ(trimmedRow(fb(), 3), " 0.13");
  EXPECT_EQ(console_.cursorRow(), 4) << "a picture ends its line";
}

// The progress figure has a short path of its own; it must write what the picture form writes.
TEST_F(ConsoleTest, ProgressFigureIsThePictureForm) {
  // Steps of 7/4000 cover 0 to 250 finely. Around every half from 0.5 to 999.5 the singles just
  // below, on and just above are added, as that is where two roundings would first disagree. The
  // last few values bring in signs and numbers too wide for three digits.
  std::vector<float> values;
  for (int k = 0; k <= 4000 * 250; k += 7) values.push_back(static_cast<float>(k) / 4000);
  for (int whole = 0; whole < 1000; ++whole) {
    const float half = whole + 0.5f;
    values.insert(values.end(), {std::nextafter(half, 0.0f), half, std::nextafter(half, 2000.0f)});
  }
  values.insert(values.end(), {-0.4f, -5, 999.4f, 1000, 1e6f});
  for (const float value : values) {
    console_.locate(3, 15);
    console_.printUsing("###", value);
    const std::string expected(pictureForm("###", value).view());
    // The length comes from the expected text because a value such as 1000 may need more than the
    // picture's three places.
    ASSERT_EQ(readText(fb(), 3, 15, static_cast<int>(expected.size())), expected) << value;
  }
}

TEST_F(ConsoleTest, ValuesOutOfRangeFailAndChangeNothing) {
  console_.setColor(5);
  console_.locate(4, 4);
  for (int colour : {-1, 16}) {
    EXPECT_THROW(console_.setColor(colour), Failure);
  }
  for (auto [row, column] : std::vector<std::pair<int, int>>{{0, 1}, {31, 1}, {1, 0}, {1, 81}}) {
    EXPECT_THROW(console_.locate(row, column), Failure);
  }
  EXPECT_EQ(console_.currentColour(), 5);
  EXPECT_EQ(console_.cursorRow(), 4);
  EXPECT_EQ(console_.cursorColumn(), 4);
  // EXPECT_THROW checks only the type, so the exception is caught by hand to read its kind: a
  // negative radius and one past the largest signed 16-bit value, 32767, must be told apart.
  try {
    console_.drawCircle(100, 100, -1);
    FAIL() << "a negative radius must fail";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.kind(), FailureKind::InvalidArgument);
  }
  try {
    console_.drawCircle(100, 100, 32768);
    FAIL() << "a radius beyond 16 bits must fail";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.kind(), FailureKind::Overflow);
  }
  // Needs no expectation, since an escaping exception fails the test by itself.
  console_.locate(30, 80);  // row 30 is allowed
}

TEST_F(ConsoleTest, SingleCoordinatesRoundToTheEvenNeighbourOnHalves) {
  console_.setColor(7);
  console_.setPixel(12.5f, 20);
  console_.setPixel(13.5f, 21);
  console_.setPixel(639.5f, 22);  // rounds to 640: off screen
  // Both neighbours are checked: 12.5 goes down to 12 and 13.5 up to 14, which neither plain
  // truncation nor always rounding halves up would give.
  EXPECT_EQ(fb().at(12, 20), 7);
  EXPECT_EQ(fb().at(13, 20), 0);
  EXPECT_EQ(fb().at(14, 21), 7);
  EXPECT_EQ(fb().at(13, 21), 0);
  EXPECT_EQ(fb().at(639, 22), 0);
}

TEST_F(ConsoleTest, AnExplicitColourLeavesTheCurrentColour) {
  console_.setColor(6);
  console_.fillBox(0, 0, 1, 1, 4);
  console_.setPixel(5, 5);
  EXPECT_EQ(fb().at(0, 0), 4);
  EXPECT_EQ(fb().at(5, 5), 6);
  EXPECT_EQ(console_.currentColour(), 6);
}

TEST(ConsoleClock, ReadingIsSecondsSinceMidnightAsASingle) {
  struct Case {
    TimeOfDay time;
    float seconds;
  };
  const std::vector<Case> cases{
      {{12, 0, 10, 11}, 43210.109375f},  // 43210.11 is held as the nearest single
      {{0, 0, 0, 0}, 0},
      {{0, 0, 0, 1}, 0.01f},
      {{23, 59, 59, 99}, 86399.9921875f},
      {{9, 6, 8, 1}, 32768.01171875f},  // above 32768 s readings lie 1/256 s apart
  };
  for (const Case& c : cases) {
    HeadlessPlatform platform;
    platform.setTime(c.time);
    Console console(platform);
    EXPECT_EQ(console.secondsSinceMidnight(), c.seconds);
  }
}

TEST(ConsoleRandom, SequenceStartsFromItsFixedStateAndNeverRestarts) {
  HeadlessPlatform platform;
  Console console(platform);
  const std::uint32_t states[] = {11837123, 8949370, 9722709, 4858052, 5065847};
  for (const std::uint32_t state : states) {
    // States lie below 2^24 and so fit a single's 24-bit significand; dividing by 16777216, a
    // power of two, is then exact and equality can be demanded.
    EXPECT_EQ(console.nextRandom(), static_cast<float>(state) / 16777216.0f);
  }
  // The lambda advances the fifth state by one step of the generator, so the argument must neither
  // restart the sequence nor repeat the last value.
  EXPECT_EQ(console.nextRandom(0.2801403f), [] {
    std::uint64_t x = 5065847;
    x = (x * 16598013 + 12820163) % 16777216;
    return static_cast<float>(x) / 16777216.0f;
  }()) << "the form with an argument is an ordinary draw";
}

TEST(ConsoleKeys, PollsReturnQueuedKeysInOrderAndEmptyWhenNone) {
  HeadlessPlatform platform({"a", kUp, kEsc});
  Console console(platform);
  EXPECT_EQ(console.pollKey(), "a");
  EXPECT_EQ(console.pollKey(), kUp);
  EXPECT_EQ(console.pollKey(), kEsc);
  EXPECT_EQ(console.pollKey(), "");
  EXPECT_EQ(platform.waits(), 0) << "a poll never waits";
}

TEST(ConsoleKeys, AKeyWaitShowsTheScreenBeforeItIdles) {
  HeadlessPlatform platform({kUntilIdle, "k"});
  Console console(platform);
  console.printText("x", LineEnd::No);
  // Taken after the print, so that a higher count can only come from waitKey() itself.
  const int frames_before = platform.framesShown();
  EXPECT_EQ(console.waitKey(), "k");
  EXPECT_GT(platform.framesShown(), frames_before);
  EXPECT_EQ(platform.waits(), 1);
}

TEST(ConsoleKeys, ClosingTheWindowEndsAtTheNextPoll) {
  HeadlessPlatform platform({"a"});
  Console console(platform);
  // The key "a" is still queued, yet the next poll must throw and not hand it out: quitting goes
  // first.
  platform.requestQuit();
  EXPECT_THROW(console.pollKey(), ProgramEndRequested);
}

TEST(Numeric, IntegerPartIsTheFloorEverywhere) {
  // Includes values at and far beyond the 64-bit integer range, where a plain conversion to an
  // integer would be undefined, and small negatives, whose floor is -1 and not 0.
  std::vector<long double> values{
      0.0L,    1e-30L,   -1e-30L,        0.999999L,         -0.999999L, 1e18L,  -1e18L,
      0x1p63L, -0x1p63L, 0x1p62L + 0.5L, -(0x1p62L + 0.5L), 1e300L,     -1e300L};
  std::uint32_t x = 12345;
  for (int n = 0; n < 200000; ++n) {
    x = x * 1664525u + 1013904223u;
    // A fraction below 1 is scaled by 2^-20 to 2^59, which spreads the sizes widely; the fixed
    // seed repeats the same values on each run. The quarter steps from -250 to 250 pushed below
    // add many whole numbers and exact halves.
    const long double magnitude =
        std::ldexp(static_cast<long double>(x) / 4294967296.0L, static_cast<int>(x % 80) - 20);
    values.push_back(n % 2 ? magnitude : -magnitude);
    values.push_back(static_cast<long double>(static_cast<int>(x % 2001) - 1000) / 4);
  }
  for (const long double value : values) ASSERT_EQ(integerPart(value), std::floor(value)) << value;
  // Tested apart from the loop because NaN never compares equal, even to itself.
  EXPECT_TRUE(std::isnan(integerPart(std::numeric_limits<long double>::quiet_NaN())));
}

TEST(Numeric, IntegerPartAndWholeNumber) {
  EXPECT_EQ(integerPart(-2.5L), -3);
  EXPECT_EQ(integerPart(2.5L), 2);
  EXPECT_EQ(integerPart(-0.5L), -1);
  EXPECT_EQ(wholeNumber(2.5f), 2);
  EXPECT_EQ(wholeNumber(3.5f), 4);
  EXPECT_EQ(wholeNumber(14.5L), 14);
  EXPECT_EQ(wholeNumber(-32768.0f), -32768);
  // The range is checked after rounding: 32767.5 is a tie that goes to the even 32768, one past
  // the largest 16-bit value.
  EXPECT_THROW(wholeNumber(32767.5f), Failure);
  EXPECT_THROW(wholeNumber(1e30L), Failure);
  EXPECT_THROW(divideToSingle(1000, 0), Failure);
  // The divisor is not zero, but the quotient of about 1e43 exceeds the largest single, about
  // 3.4e38.
  EXPECT_THROW(divideToSingle(1000, 1e-40L), Failure);
  EXPECT_EQ(divideToSingle(1000, 8), 125.0f);
}

}  // namespace
}  // namespace nopeustesti::testing
