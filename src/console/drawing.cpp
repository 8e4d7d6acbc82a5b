#include "console/drawing.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace nopeustesti {
namespace {

constexpr int kMaxX = kScreenWidthPx - 1;
constexpr int kMaxY = kScreenHeightPx - 1;
constexpr std::ptrdiff_t kRowStride = kScreenWidthPx;

// One unsigned comparison covers both the negative side and the far side.
bool insideX(int x) {
  return static_cast<unsigned>(x) <= static_cast<unsigned>(kMaxX);
}
bool insideY(int y) {
  return static_cast<unsigned>(y) <= static_cast<unsigned>(kMaxY);
}
bool inside(int x, int y) {
  return insideX(x) && insideY(y);
}

// The row y from x = xa to x = xb (either order), cut to the display.
void horizontalSpan(Framebuffer& fb, int xa, int xb, int y, std::uint8_t colour) {
  if (!insideY(y)) return;
  const int left = std::max(std::min(xa, xb), 0);
  const int right = std::min(std::max(xa, xb), kMaxX);
  if (left > right) return;
  std::memset(fb.row(y) + left, colour, static_cast<std::size_t>(right - left + 1));
}

// The column x from y = ya to y = yb (either order), cut to the display.
void verticalSpan(Framebuffer& fb, int x, int ya, int yb, std::uint8_t colour) {
  if (!insideX(x)) return;
  const int top = std::max(std::min(ya, yb), 0);
  const int bottom = std::min(std::max(ya, yb), kMaxY);
  if (top > bottom) return;
  std::uint8_t* pixel = fb.row(top) + x;
  for (int y = top; y <= bottom; ++y, pixel += kRowStride) *pixel = colour;
}

// A line whose two ends are on the display; every pixel between them is then on it as well,
// so the loops below store without checks.
void drawLineInside(Framebuffer& fb, int x1, int y1, int x2, int y2, std::uint8_t colour) {
  // The rule is not symmetric: the minor coordinate steps early on the start's side, and the
  // start is the end with the smaller x.
  if (x2 < x1) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  // Axis-parallel lines never take a minor step, so they are plain spans.
  if (y1 == y2) {
    std::memset(fb.row(y1) + x1, colour, static_cast<std::size_t>(x2 - x1 + 1));
    return;
  }
  if (x1 == x2) {
    verticalSpan(fb, x1, y1, y2, colour);
    return;
  }

  const int dx = x2 - x1;
  const int dy = std::abs(y2 - y1);
  const std::ptrdiff_t y_step = y2 > y1 ? kRowStride : -kRowStride;
  int major = dx;
  int minor = dy;
  std::ptrdiff_t major_step = 1;
  std::ptrdiff_t minor_step = y_step;
  if (dy > dx) {
    std::swap(major, minor);
    std::swap(major_step, minor_step);
  }

  // The error term counts in quarter pixels: with e = 4N - M the first minor step comes as
  // soon as the exact line has risen a quarter pixel, which is m(k) = floor((4kN + 3M) / 4M).
  // Each end is one of the pixels, so the pointer never leaves the display.
  const int both_steps = 4 * (minor - major);
  const int major_only = 4 * minor;
  int error = 4 * minor - major;
  std::uint8_t* pixel = fb.row(y1) + x1;
  for (int k = 0; k < major; ++k) {
    *pixel = colour;
    if (error >= 0) {
      pixel += minor_step;
      error += both_steps;
    } else {
      error += major_only;
    }
    pixel += major_step;
  }
  *pixel = colour;
}

// num / den rounded to the nearest integer, an exact half to the even neighbour; den > 0.
std::int64_t roundedQuotient(std::int64_t num, std::int64_t den) {
  std::int64_t quotient = num / den;
  std::int64_t remainder = num % den;
  if (remainder < 0) {  // make it the floor
    quotient -= 1;
    remainder += den;
  }
  if (2 * remainder > den || (2 * remainder == den && (quotient & 1) != 0)) ++quotient;
  return quotient;
}

// A parameter t = num / den along the line, den > 0; compared exactly.
struct Fraction {
  std::int64_t num;
  std::int64_t den;
};
bool isLess(Fraction a, Fraction b) {
  return a.num * b.den < b.num * a.den;
}

enum class Axis : std::uint8_t { None, X, Y };

// Where an end of the line is moved: the edge x = value (Axis::X) or y = value (Axis::Y).
struct Edge {
  Axis axis = Axis::None;
  int value = 0;
};

class LineClip {
 public:
  LineClip(int x1, int y1, int x2, int y2) : x1_(x1), y1_(y1), dx_(x2 - x1), dy_(y2 - y1) {}

  // Narrows [enter, leave] to the part of the line between the two edges 0 and last of one
  // axis; false when the line runs parallel to them outside.
  bool limit(Axis axis, std::int64_t start, std::int64_t delta, int last) {
    if (delta == 0) return 0 <= start && start <= last;
    const std::int64_t den = delta > 0 ? delta : -delta;
    const int entry_edge = delta > 0 ? 0 : last;
    const int exit_edge = delta > 0 ? last : 0;
    const Fraction entry{(entry_edge - start) * (delta > 0 ? 1 : -1), den};
    const Fraction exit{(exit_edge - start) * (delta > 0 ? 1 : -1), den};
    // Strict comparisons: an end lying on an edge is already inside and stays where it is.
    if (isLess(enter_, entry)) {
      enter_ = entry;
      enter_edge_ = {axis, entry_edge};
    }
    if (isLess(exit, leave_)) {
      leave_ = exit;
      leave_edge_ = {axis, exit_edge};
    }
    return true;
  }

  bool missesDisplay() const { return isLess(leave_, enter_); }

  // The first end, or the point where the line enters the display if that end is outside.
  void firstEnd(int& x, int& y) const { moveOnto(enter_edge_, x, y); }
  // The second end, or the point where the line leaves the display if that end is outside.
  void secondEnd(int& x, int& y) const { moveOnto(leave_edge_, x, y); }

 private:
  // The other coordinate comes from the original line, never from an end moved earlier, and is
  // computed exactly and rounded to the nearest pixel, an exact half to the even one. The exact
  // crossing lies within the edge, so the rounded point is on the display too.
  void moveOnto(Edge edge, int& x, int& y) const {
    if (edge.axis == Axis::X) {
      x = edge.value;
      y = static_cast<int>(crossing(x1_, y1_, dx_, dy_, edge.value));
    } else if (edge.axis == Axis::Y) {
      y = edge.value;
      x = static_cast<int>(crossing(y1_, x1_, dy_, dx_, edge.value));
    }
  }

  // The coordinate b where the line through (a0, b0) with direction (da, db) has a = a_edge.
  static std::int64_t crossing(std::int64_t a0, std::int64_t b0, std::int64_t da, std::int64_t db,
                               std::int64_t a_edge) {
    std::int64_t num = b0 * da + (a_edge - a0) * db;
    std::int64_t den = da;
    if (den < 0) {
      num = -num;
      den = -den;
    }
    return roundedQuotient(num, den);
  }

  std::int64_t x1_;
  std::int64_t y1_;
  std::int64_t dx_;
  std::int64_t dy_;
  Fraction enter_{0, 1};
  Fraction leave_{1, 1};
  Edge enter_edge_;
  Edge leave_edge_;
};

}  // namespace

void setPixel(Framebuffer& fb, int x, int y, std::uint8_t colour) {
  if (inside(x, y)) fb.row(y)[x] = colour;
}

// An end outside is moved along the line onto the edge the line really crosses on its way into
// the display. For an end beyond a corner that is the later of the two edge crossings (the
// other one lies outside the display), so one move per end always lands inside and a second
// round of moves is never needed. A line that misses the display draws nothing.
void drawLine(Framebuffer& fb, int x1, int y1, int x2, int y2, std::uint8_t colour) {
  if (!inside(x1, y1) || !inside(x2, y2)) {
    LineClip clip(x1, y1, x2, y2);
    if (!clip.limit(Axis::X, x1, static_cast<std::int64_t>(x2) - x1, kMaxX) ||
        !clip.limit(Axis::Y, y1, static_cast<std::int64_t>(y2) - y1, kMaxY) ||
        clip.missesDisplay()) {
      return;
    }
    clip.firstEnd(x1, y1);
    clip.secondEnd(x2, y2);
  }
  drawLineInside(fb, x1, y1, x2, y2, colour);
}

// Each side is clipped on its own, like a line; for axis-parallel sides that is cutting the span.
// Corner pixels are stored twice, which is cheaper than trimming the vertical sides.
void drawBox(Framebuffer& fb, int x1, int y1, int x2, int y2, std::uint8_t colour) {
  horizontalSpan(fb, x1, x2, y1, colour);
  if (y2 != y1) horizontalSpan(fb, x1, x2, y2, colour);
  verticalSpan(fb, x1, y1, y2, colour);
  if (x2 != x1) verticalSpan(fb, x2, y1, y2, colour);
}

void fillBox(Framebuffer& fb, int x1, int y1, int x2, int y2, std::uint8_t colour) {
  const int left = std::max(std::min(x1, x2), 0);
  const int right = std::min(std::max(x1, x2), kMaxX);
  const int top = std::max(std::min(y1, y2), 0);
  const int bottom = std::min(std::max(y1, y2), kMaxY);
  if (left > right || top > bottom) return;
  const auto width = static_cast<std::size_t>(right - left + 1);
  if (width == static_cast<std::size_t>(kScreenWidthPx)) {
    // Full-width rows are contiguous in memory: one store run for the whole block.
    std::memset(fb.row(top), colour, width * static_cast<std::size_t>(bottom - top + 1));
    return;
  }
  for (int y = top; y <= bottom; ++y) std::memset(fb.row(y) + left, colour, width);
}

// Midpoint circle: x = 0, y = radius, d = 1 - radius; after the eight pixels of each step stop
// once x >= y, else step y down when d >= 0 (d += 2 - 2y) and x up (d += 2x + 3). Pixels that
// coincide are simply stored twice. A negative radius draws nothing (the caller reports it).
void drawCircle(Framebuffer& fb, int cx, int cy, int radius, std::uint8_t colour) {
  if (radius < 0) return;
  int x = 0;
  int y = radius;
  int d = 1 - radius;

  const bool whole_circle_inside = static_cast<std::int64_t>(cx) - radius >= 0 &&
                                   static_cast<std::int64_t>(cx) + radius <= kMaxX &&
                                   static_cast<std::int64_t>(cy) - radius >= 0 &&
                                   static_cast<std::int64_t>(cy) + radius <= kMaxY;
  if (whole_circle_inside) {
    std::uint8_t* const centre = fb.row(cy) + cx;
    for (;;) {
      const std::ptrdiff_t rows_y = y * kRowStride;
      const std::ptrdiff_t rows_x = x * kRowStride;
      centre[rows_y + x] = colour;
      centre[rows_y - x] = colour;
      centre[-rows_y + x] = colour;
      centre[-rows_y - x] = colour;
      centre[rows_x + y] = colour;
      centre[rows_x - y] = colour;
      centre[-rows_x + y] = colour;
      centre[-rows_x - y] = colour;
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

  // Partly or wholly off the display: each row is tested once, then its two pixels.
  const auto pair = [&fb, cx, colour](int row, int offset) {
    if (!insideY(row)) return;
    std::uint8_t* const line = fb.row(row);
    if (insideX(cx - offset)) line[cx - offset] = colour;
    if (insideX(cx + offset)) line[cx + offset] = colour;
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

}  // namespace nopeustesti
