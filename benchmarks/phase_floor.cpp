#include "phase_floor.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "bench/opaque.h"
#include "console/font.h"
#include "console/numeric.h"

// A call that cannot be seen through, as the program's own: noipa where the compiler has it
// (GCC), else noinline (clang has no noipa and warns of it).
#if defined(__clang__)
#define NOPEUSTESTI_OPAQUE_CALL [[gnu::noinline]]
#else
#define NOPEUSTESTI_OPAQUE_CALL [[gnu::noipa]]
#endif

// Everything here is inline in its phase: the random draw, the arithmetic with the same libm
// calls in long double, the line rule, the spans, the circle, the glyph cells and the "###"
// figure. The workloads go through the same barriers as the program's (bench/opaque.h), so the
// optimiser can no more drop or precompute an operation here than there. The integer part is
// the program's own (console/numeric.h), so that whatever instructions it takes are the same on
// both sides. Clipping is written only where this run's coordinates can really leave the
// screen: a random point rounds at most to x = 640 or y = 480, and circles reach below the
// bottom edge and past both side edges.

namespace nopeustesti::bare {

namespace {

constexpr int kMaxX = kWidth - 1;
constexpr int kMaxY = kHeight - 1;
constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;

std::uint8_t* rowOf(Screen& screen, int y) {
  return screen.pixels.data() + static_cast<std::ptrdiff_t>(y) * kWidth;
}

float nextRandom(Screen& screen) {
  screen.randomState = (screen.randomState * 16598013u + 12820163u) & 0xFFFFFFu;
  return static_cast<float>(screen.randomState) * (1.0f / 16777216.0f);
}

// The rounding of wholeNumber (nearest, ties to even) without its overflow check: no value of
// the run comes near the 16-bit limits.
int whole(float value) {
  return static_cast<int>(std::lrint(value));
}

bool isMultipleOf(float counter, float divisor) {
  const Extended quotient = static_cast<Extended>(counter) / divisor;
  return quotient == integerPart(quotient);
}

// Where the program polls the keyboard: one call that cannot be seen through.
NOPEUSTESTI_OPAQUE_CALL bool keyWaiting() {
  return false;
}

// Where the program reads the clock.
NOPEUSTESTI_OPAQUE_CALL float clockReading() {
  return 0;
}

// ---- Glyph cells --------------------------------------------------------------------------

// The eight pixels of a glyph row byte as 0xFF / 0x00 bytes, leftmost first.
constexpr std::array<std::uint64_t, 256> kInk = [] {
  std::array<std::uint64_t, 256> masks{};
  for (int bits = 0; bits < 256; ++bits) {
    for (int pixel = 0; pixel < 8; ++pixel) {
      if (bits & (0x80 >> pixel)) masks[bits] |= std::uint64_t{0xFF} << (8 * pixel);
    }
  }
  return masks;
}();

void cell(Screen& screen, int row, int column, std::uint8_t byte, int colour) {
  const std::uint64_t ink = 0x0101010101010101ull * static_cast<std::uint8_t>(colour);
  std::uint8_t* pixel = rowOf(screen, (row - 1) * kCellHeight) + (column - 1) * kCellWidth;
  for (const std::uint8_t bits : kCp437Glyphs[byte]) {
    const std::uint64_t line = kInk[bits] & ink;
    std::memcpy(pixel, &line, sizeof line);
    pixel += kWidth;
  }
}

// A text at the cursor, then a line end. No text of the run wraps or reaches the scrolling row.
template <std::size_t N>
void textLine(Screen& screen, const char (&text)[N]) {
  for (std::size_t k = 0; k + 1 < N; ++k) {
    cell(screen, screen.cursorRow, screen.cursorColumn, static_cast<std::uint8_t>(text[k]),
         screen.colour);
    ++screen.cursorColumn;
  }
  screen.cursorColumn = 1;
  ++screen.cursorRow;
}

// ---- Progress display ---------------------------------------------------------------------

// The figure through "###": the run's percentages lie in 1 ... 100, so it is a whole number
// rounded half up, right-aligned. Adding 0.5 in double is exact for such a single, so a true
// half goes up and nothing else crosses.
void showPercent(Screen& screen, float percent) {
  screen.colour = 10;
  screen.cursorRow = 3;
  screen.cursorColumn = 15;
  const auto figure = static_cast<unsigned>(static_cast<double>(percent) + 0.5);
  const char hundreds = figure >= 100 ? static_cast<char>('0' + figure / 100) : ' ';
  const char tens = figure >= 10 ? static_cast<char>('0' + figure / 10 % 10) : ' ';
  const char ones = static_cast<char>('0' + figure % 10);
  cell(screen, 3, 15, static_cast<std::uint8_t>(hundreds), 10);
  cell(screen, 3, 16, static_cast<std::uint8_t>(tens), 10);
  cell(screen, 3, 17, static_cast<std::uint8_t>(ones), 10);
  screen.cursorColumn = 1;
  screen.cursorRow = 4;
}

// The bar inside the frame, rows 35 to 45, from x = 5 to the rounded percent + 5 (at most 105).
void showBar(Screen& screen, float percent) {
  const int right = whole(static_cast<float>(static_cast<Extended>(percent) + 5));
  for (int y = 35; y <= 45; ++y) {
    std::memset(rowOf(screen, y) + 5, 4, static_cast<std::size_t>(right - 5 + 1));
  }
}

// False when the run is abandoned (never, with no key waiting).
bool updateProgress(Screen& screen, float percent) {
  showPercent(screen, percent);
  showBar(screen, percent);
  return !keyWaiting();
}

// ---- Drawing ------------------------------------------------------------------------------

// Spans with both ends at or right of 0 / below row 0, cut only at the far edges.
void horizontalSpan(Screen& screen, int xa, int xb, int y, int colour) {
  if (y > kMaxY) return;
  const int left = xa < xb ? xa : xb;
  int right = xa < xb ? xb : xa;
  if (right > kMaxX) right = kMaxX;
  if (left > right) return;
  std::memset(rowOf(screen, y) + left, colour, static_cast<std::size_t>(right - left + 1));
}

void verticalSpan(Screen& screen, int x, int ya, int yb, int colour) {
  if (x > kMaxX) return;
  const int top = ya < yb ? ya : yb;
  int bottom = ya < yb ? yb : ya;
  if (bottom > kMaxY) bottom = kMaxY;
  if (top > bottom) return;
  std::uint8_t* pixel = rowOf(screen, top) + x;
  const auto value = static_cast<std::uint8_t>(colour);
  for (int y = top; y <= bottom; ++y, pixel += kWidth) *pixel = value;
}

void box(Screen& screen, int x1, int y1, int x2, int y2, int colour) {
  horizontalSpan(screen, x1, x2, y1, colour);
  if (y2 != y1) horizontalSpan(screen, x1, x2, y2, colour);
  verticalSpan(screen, x1, y1, y2, colour);
  if (x2 != x1) verticalSpan(screen, x2, y1, y2, colour);
}

// The quarter-pixel line rule with both ends on the screen: e = 4N - M, the minor coordinate
// steps when e >= 0, starting from the end with the smaller x.
void lineInside(Screen& screen, int x1, int y1, int x2, int y2, int colour) {
  if (x2 < x1) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const int dx = x2 - x1;
  const int dy = y2 > y1 ? y2 - y1 : y1 - y2;
  std::ptrdiff_t majorStep = 1;
  std::ptrdiff_t minorStep = y2 > y1 ? kWidth : -kWidth;
  int major = dx;
  int minor = dy;
  if (dy > dx) {
    std::swap(major, minor);
    std::swap(majorStep, minorStep);
  }
  const auto value = static_cast<std::uint8_t>(colour);
  int error = 4 * minor - major;
  std::uint8_t* pixel = rowOf(screen, y1) + x1;
  for (int k = 0; k < major; ++k) {
    *pixel = value;
    if (error >= 0) {
      pixel += minorStep;
      error += 4 * (minor - major);
    } else {
      error += 4 * minor;
    }
    pixel += majorStep;
  }
  *pixel = value;
}

// num / den to the nearest integer, an exact half to the even one; den != 0. Exact for these
// small integers: a true half is representable, and no other quotient comes near one.
int roundedQuotient(int num, int den) {
  return static_cast<int>(std::lrint(static_cast<double>(num) / den));
}

// The ends may lie one pixel past the right or the bottom edge. Each end outside is moved along
// the line onto the edge where the line enters the screen, the other coordinate rounded; the
// parameters t = num / den along the line are compared exactly.
void line(Screen& screen, int x1, int y1, int x2, int y2, int colour) {
  if (x1 > kMaxX || y1 > kMaxY || x2 > kMaxX || y2 > kMaxY) {
    const int dx = x2 - x1;
    const int dy = y2 - y1;
    int enterNum = 0, enterDen = 1, leaveNum = 1, leaveDen = 1;
    int enterEdge = 0, leaveEdge = 0;  // 0 none, 1 the right edge, 2 the bottom edge
    const auto narrow = [&](int start, int delta, int last, int edge) {
      if (delta == 0) return start <= last;
      if (start > last) {  // entering, delta < 0
        const int num = start - last;
        const int den = -delta;
        if (enterNum * den < num * enterDen) {
          enterNum = num;
          enterDen = den;
          enterEdge = edge;
        }
      } else if (start + delta > last) {  // leaving, delta > 0
        const int num = last - start;
        const int den = delta;
        if (num * leaveDen < leaveNum * den) {
          leaveNum = num;
          leaveDen = den;
          leaveEdge = edge;
        }
      }
      return true;
    };
    if (!narrow(x1, dx, kMaxX, 1) || !narrow(y1, dy, kMaxY, 2)) return;
    if (leaveNum * enterDen < enterNum * leaveDen) return;
    const auto onto = [&](int edge, int& x, int& y) {
      if (edge == 1) {
        x = kMaxX;
        y = dx > 0 ? roundedQuotient(y1 * dx + (kMaxX - x1) * dy, dx)
                   : roundedQuotient(-(y1 * dx + (kMaxX - x1) * dy), -dx);
      } else if (edge == 2) {
        y = kMaxY;
        x = dy > 0 ? roundedQuotient(x1 * dy + (kMaxY - y1) * dx, dy)
                   : roundedQuotient(-(x1 * dy + (kMaxY - y1) * dx), -dy);
      }
    };
    int ax = x1, ay = y1, bx = x2, by = y2;
    onto(enterEdge, ax, ay);
    onto(leaveEdge, bx, by);
    lineInside(screen, ax, ay, bx, by, colour);
    return;
  }
  lineInside(screen, x1, y1, x2, y2, colour);
}

// Midpoint circle; unchecked stores when it lies wholly on the screen, else each row is tested
// once and then its two pixels.
void circle(Screen& screen, int cx, int cy, int radius, int colour) {
  const auto value = static_cast<std::uint8_t>(colour);
  int x = 0;
  int y = radius;
  int d = 1 - radius;
  if (cx - radius >= 0 && cx + radius <= kMaxX && cy - radius >= 0 && cy + radius <= kMaxY) {
    std::uint8_t* const centre = rowOf(screen, cy) + cx;
    for (;;) {
      const std::ptrdiff_t rowsY = static_cast<std::ptrdiff_t>(y) * kWidth;
      const std::ptrdiff_t rowsX = static_cast<std::ptrdiff_t>(x) * kWidth;
      centre[rowsY + x] = value;
      centre[rowsY - x] = value;
      centre[-rowsY + x] = value;
      centre[-rowsY - x] = value;
      centre[rowsX + y] = value;
      centre[rowsX - y] = value;
      centre[-rowsX + y] = value;
      centre[-rowsX - y] = value;
      if (x >= y) break;
      if (d >= 0) {
        d += 2 - 2 * y;
        --y;
      }
      d += 2 * x + 3;
      ++x;
    }
    return;
  }
  const auto pair = [&](int row, int offset) {
    if (static_cast<unsigned>(row) > static_cast<unsigned>(kMaxY)) return;
    std::uint8_t* const pixels = rowOf(screen, row);
    if (static_cast<unsigned>(cx - offset) <= static_cast<unsigned>(kMaxX)) {
      pixels[cx - offset] = value;
    }
    if (static_cast<unsigned>(cx + offset) <= static_cast<unsigned>(kMaxX)) {
      pixels[cx + offset] = value;
    }
  };
  for (;;) {
    pair(cy + y, x);
    pair(cy - y, x);
    pair(cy + x, y);
    pair(cy - x, y);
    if (x >= y) break;
    if (d >= 0) {
      d += 2 - 2 * y;
      --y;
    }
    d += 2 * x + 3;
    ++x;
  }
}

// ---- Phase 1 ------------------------------------------------------------------------------

struct BlockResults {
  float truncatedQuotient;
  float constant;
  float trigonometricSum;
  float eighthRoot;
  float randomTangent;
  float absoluteTangent;
};

// The sine, cosine and tangent of 0.5 each take their own unknown() argument, as in the program:
// from one shared value GCC would make the sine and the cosine one sincosl call, a floor below
// the work the program has to do (about 9 % of the phase on a Zen 5).
inline void arithmeticBlock(Screen& screen, BlockResults& results) {
  const Extended r = nextRandom(screen);
  results.truncatedQuotient = static_cast<float>(
      integerPart(r * unknown(Extended{12342345.0}) / unknown(Extended{22343456.0})));
  keep(results.truncatedQuotient);
  results.constant = unknown(616436928.0f);
  keep(results.constant);
  results.trigonometricSum =
      static_cast<float>(sinl(Extended{unknown(0.5f)}) + cosl(Extended{unknown(0.5f)}) +
                         tanl(Extended{unknown(0.5f)}));
  keep(results.trigonometricSum);
  results.eighthRoot = static_cast<float>(sqrtl(sqrtl(sqrtl(unknown(Extended{2123000.0})))));
  keep(results.eighthRoot);
  results.randomTangent = static_cast<float>(tanl(Extended{nextRandom(screen)}));
  keep(results.randomTangent);
  results.absoluteTangent = static_cast<float>(fabsl(tanl(Extended{unknown(2225.531022568051)})));
  keep(results.absoluteTangent);
}

// ---- Phase 3 ------------------------------------------------------------------------------

NOPEUSTESTI_OPAQUE_CALL void countToTen() {
  for (float counter = 1; unknownCounter(counter) <= 10; counter = counter + 1) {
  }
}

// Out to a landing place in a section of its own and back, twice.
inline void jumpChain() {
  asm volatile(
      "jmp 1f\n"
      "2:\n\t"
      "jmp 3f\n"
      ".pushsection .text.nopeustesti_bare_jump_chain,\"ax\",@progbits\n"
      "1:\n\t"
      "jmp 2b\n"
      "3:\n\t"
      "jmp 4f\n"
      ".popsection\n"
      "4:\n");
}

}  // namespace

void startUp(Screen& screen) {
  screen.pixels.fill(0);
  screen.cursorRow = 1;
  screen.cursorColumn = 1;
  if (!screen.graphicsMode) {
    screen.graphicsMode = true;
    screen.pixels.fill(0);
    screen.colour = 15;
  }
}

void phaseScreen(Screen& screen, int phase) {
  screen.pixels.fill(0);
  screen.cursorRow = 1;
  screen.cursorColumn = 1;
  if (phase == 1 && !screen.graphicsMode) {
    screen.graphicsMode = true;
    screen.colour = 15;
  }
  screen.colour = 10;
  switch (phase) {
    case 1:
      textLine(screen, "Vaihe 1/4:");
      textLine(screen, "Suoritetaan laskutoimituksia...");
      textLine(screen, "                0%");
      break;
    case 2:
      textLine(screen, "Vaihe 2/4:");
      textLine(screen, "Suoritetaan grafiikanpiirtotesti\x84...");
      textLine(screen, "                 %");
      break;
    case 3:
      textLine(screen, "Vaihe 3/4:");
      textLine(screen, "Suoritetaan ohjelmansuoritustesti\x84...");
      textLine(screen, "                 %");
      break;
    default:
      textLine(screen, "Vaihe 4/4:");
      textLine(screen, "Suoritetaan tekstinkirjoitustesti\x84...");
      textLine(screen, "                 %");
      break;
  }
  box(screen, 4, 34, 106, 46, 10);
}

void arithmeticPhase(Screen& screen) {
  BlockResults results{};
  float i = 0;
  do {
    i = unknownCounter(i + 1);
    arithmeticBlock(screen, results);
    arithmeticBlock(screen, results);
    arithmeticBlock(screen, results);
    arithmeticBlock(screen, results);
    if (isMultipleOf(i, 2000) && !updateProgress(screen, static_cast<float>(Extended{i} / 2000))) {
      return;
    }
  } while (i != 50000.0);
}

void graphicsPhase(Screen& screen) {
  float step = 0;
  float previousX = 100;
  float previousY = 100;
  do {
    step = unknownCounter(step + 1);
    const float x = static_cast<float>(Extended{nextRandom(screen)} * 640);
    const float y = static_cast<float>(Extended{nextRandom(screen)} * 430 + 50);
    const float colour = static_cast<float>(integerPart(Extended{nextRandom(screen)} * 16));
    screen.colour = whole(colour);
    const int px = whole(x);
    const int py = whole(y);
    if (px <= kMaxX && py <= kMaxY)
      rowOf(screen, py)[px] = static_cast<std::uint8_t>(screen.colour);
    const int qx = whole(previousX);
    const int qy = whole(previousY);
    line(screen, px, py, qx, qy, screen.colour);
    box(screen, px, py, qx, qy, screen.colour);
    previousX = x;
    previousY = y;
    if (isMultipleOf(step, 50) &&
        !updateProgress(screen, static_cast<float>(Extended{step} / 200 + 25))) {
      return;
    }
    circle(screen, whole(x), whole(static_cast<float>(Extended{y} + 50)), whole(unknown(50.0f)),
           screen.colour);
  } while (step != 5000);
}

void executionPhase(Screen& screen) {
  for (float outer = 1; unknownCounter(outer) <= 100; outer = outer + 1) {
    float pass = 0;
    do {
      pass = unknownCounter(pass + 1);
      for (float inner = 1; unknownCounter(inner) <= 5; inner = inner + 1) {
        jumpChain();
        countToTen();
      }
    } while (pass != 500);
    if (!updateProgress(screen, static_cast<float>(Extended{outer} / 4 + 50))) return;
  }
}

void textPhase(Screen& screen) {
  static constexpr char kWord[] = "Test";
  for (float step = 1; unknownCounter(step) <= 10000; step = step + 1) {
    const float column = static_cast<float>(integerPart(Extended{nextRandom(screen)} * 76) + 1);
    const float row = static_cast<float>(integerPart(Extended{nextRandom(screen)} * 24) + 5);
    const float colour = static_cast<float>(integerPart(Extended{nextRandom(screen)} * 16));
    screen.colour = whole(colour);
    screen.cursorRow = whole(row);
    screen.cursorColumn = whole(column);
    textLine(screen, kWord);
    const float percent = static_cast<float>(Extended{step} / 400 + 75);
    showPercent(screen, percent);
    if (isMultipleOf(step, 400)) {
      showBar(screen, percent);
      if (keyWaiting()) return;
    }
  }
}

void phase(Screen& screen, int phase) {
  phaseScreen(screen, phase);
  switch (phase) {
    case 1:
      arithmeticPhase(screen);
      break;
    case 2:
      graphicsPhase(screen);
      break;
    case 3:
      executionPhase(screen);
      break;
    default:
      textPhase(screen);
      break;
  }
}

void run(Screen& screen, Stamps& stamps) {
  stamps.runStart = clockReading();
  phase(screen, 1);
  stamps.phase1End = clockReading();
  phase(screen, 2);
  stamps.phase2End = clockReading();
  phase(screen, 3);
  stamps.phase3End = clockReading();
  phase(screen, 4);
  stamps.phase4End = clockReading();
}

}  // namespace nopeustesti::bare
