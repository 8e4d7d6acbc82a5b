#include "console/drawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "console/framebuffer.h"

namespace nopeustesti {
namespace {

constexpr int kMaxX = kScreenWidthPx - 1;
constexpr int kMaxY = kScreenHeightPx - 1;
constexpr std::uint8_t kBackground = 1;
constexpr std::uint8_t kInk = 14;

struct Point {
  int x;
  int y;
  auto operator<=>(const Point&) const = default;
};
using Pixels = std::vector<Point>;

struct Line {
  int x1, y1, x2, y2;
};

std::string describe(const Line& l) {
  std::ostringstream out;
  out << "(" << l.x1 << "," << l.y1 << ")-(" << l.x2 << "," << l.y2 << ")";
  return out.str();
}

bool onScreen(long long x, long long y) {
  return x >= 0 && x <= kMaxX && y >= 0 && y <= kMaxY;
}

// The line rule written straight from its formula: pixel k is k steps along the major axis and
// floor((4kN + 3M) / 4M) steps along the minor one, counted from the end with the smaller x.
Pixels formulaLine(Line l) {
  if (l.x2 < l.x1) l = {l.x2, l.y2, l.x1, l.y1};
  const long long dx = l.x2 - l.x1;
  const long long dy = std::llabs(static_cast<long long>(l.y2) - l.y1);
  const int y_sign = l.y2 >= l.y1 ? 1 : -1;
  const long long major = std::max(dx, dy);
  const long long minor = std::min(dx, dy);
  if (major == 0) return {{l.x1, l.y1}};
  Pixels pixels;
  for (long long k = 0; k <= major; ++k) {
    const long long m = (4 * k * minor + 3 * major) / (4 * major);
    if (dx >= dy) {
      pixels.push_back({static_cast<int>(l.x1 + k), static_cast<int>(l.y1 + y_sign * m)});
    } else {
      pixels.push_back({static_cast<int>(l.x1 + m), static_cast<int>(l.y1 + y_sign * k)});
    }
  }
  return pixels;
}

// Clipping done a different way from the program: from an outside end, the nearest point of the
// segment that lies on the display's border is found by trying all four edges in floating point
// (each crossing has an integer numerator, so an exact half stays exact and nearbyint's default
// mode rounds it to even).
std::optional<Line> referenceClip(Line l) {
  struct Candidate {
    double t;
    Point point;
  };
  const auto entry = [](double ax, double ay, double bx, double by) -> std::optional<Point> {
    std::optional<Candidate> best;
    const auto tryEdge = [&](bool along_x, double edge) {
      const double a0 = along_x ? ax : ay;
      const double a1 = along_x ? bx : by;
      const double b0 = along_x ? ay : ax;
      const double b1 = along_x ? by : bx;
      if (a0 == a1) return;
      const double t = (edge - a0) / (a1 - a0);
      if (t < 0 || t > 1) return;
      const double other = b0 + ((edge - a0) * (b1 - b0)) / (a1 - a0);
      const double other_last = along_x ? kMaxY : kMaxX;
      if (other < 0 || other > other_last) return;
      const int rounded = static_cast<int>(std::nearbyint(other));
      const Point p =
          along_x ? Point{static_cast<int>(edge), rounded} : Point{rounded, static_cast<int>(edge)};
      if (!best || t < best->t) best = Candidate{t, p};
    };
    tryEdge(true, 0);
    tryEdge(true, kMaxX);
    tryEdge(false, 0);
    tryEdge(false, kMaxY);
    if (!best) return std::nullopt;
    return best->point;
  };
  Point a{l.x1, l.y1};
  Point b{l.x2, l.y2};
  if (!onScreen(a.x, a.y)) {
    const auto moved = entry(l.x1, l.y1, l.x2, l.y2);
    if (!moved) return std::nullopt;
    a = *moved;
  }
  if (!onScreen(b.x, b.y)) {
    const auto moved = entry(l.x2, l.y2, l.x1, l.y1);
    if (!moved) return std::nullopt;
    b = *moved;
  }
  return Line{a.x, a.y, b.x, b.y};
}

// The midpoint circle written out plainly, collecting every candidate pixel and keeping the
// ones on the display.
Pixels referenceCircle(int cx, int cy, int radius) {
  std::set<Point> points;
  int x = 0;
  int y = radius;
  int d = 1 - radius;
  while (true) {
    for (int sx : {-1, 1}) {
      for (int sy : {-1, 1}) {
        points.insert({cx + sx * x, cy + sy * y});
        points.insert({cx + sx * y, cy + sy * x});
      }
    }
    if (x >= y) break;
    if (d >= 0) {
      d += 2 - 2 * y;
      y -= 1;
    }
    d += 2 * x + 3;
    x += 1;
  }
  Pixels visible;
  for (const Point& p : points) {
    if (onScreen(p.x, p.y)) visible.push_back(p);
  }
  return visible;
}

// Both framebuffers start as the same background; a test draws into `actual`, paints what it
// expects into `expected`, and the whole screens are compared, so stray pixels anywhere count.
class DrawingTest : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }

  void reset() {
    actual_.pixels.fill(kBackground);
    expected_.pixels.fill(kBackground);
  }

  void expectPixels(const Pixels& pixels) {
    for (const Point& p : pixels) {
      ASSERT_TRUE(onScreen(p.x, p.y)) << "reference pixel off screen: " << p.x << "," << p.y;
      expected_.pixels[static_cast<std::size_t>(p.y) * kScreenWidthPx + p.x] = kInk;
    }
  }

  template <typename Predicate>
  void expectWhere(Predicate inside_shape) {
    for (int y = 0; y <= kMaxY; ++y) {
      for (int x = 0; x <= kMaxX; ++x) {
        if (inside_shape(x, y))
          expected_.pixels[static_cast<std::size_t>(y) * kScreenWidthPx + x] = kInk;
      }
    }
  }

  // Empty when the screens match, else the count and the first few differing pixels.
  std::string differences() const {
    std::ostringstream out;
    int count = 0;
    for (int y = 0; y <= kMaxY; ++y) {
      for (int x = 0; x <= kMaxX; ++x) {
        if (actual_.at(x, y) == expected_.at(x, y)) continue;
        if (++count <= 8) {
          out << " (" << x << "," << y << ") is " << int{actual_.at(x, y)} << " not "
              << int{expected_.at(x, y)} << ";";
        }
      }
    }
    if (count == 0) return "";
    return std::to_string(count) + " pixels differ:" + out.str();
  }

  bool screensMatch() const { return actual_.pixels == expected_.pixels; }

  Framebuffer actual_;
  Framebuffer expected_;
};

// --- Single pixels ---------------------------------------------------------------------------

TEST_F(DrawingTest, SetPixelDrawsOnlyOnTheDisplay) {
  const std::vector<std::pair<Point, bool>> cases = {
      {{0, 0}, true},      {{kMaxX, kMaxY}, true},  {{kMaxX, 0}, true},
      {{0, kMaxY}, true},  {{320, 240}, true},      {{-1, 0}, false},
      {{0, -1}, false},    {{640, 100}, false},     {{100, 480}, false},
      {{640, 480}, false}, {{32767, 32767}, false}, {{-32768, -32768}, false},
  };
  for (const auto& [point, drawn] : cases) {
    SCOPED_TRACE(std::to_string(point.x) + "," + std::to_string(point.y));
    reset();
    setPixel(actual_, point.x, point.y, kInk);
    if (drawn) expectPixels({point});
    EXPECT_EQ(differences(), "");
  }
}

// --- Lines on the display --------------------------------------------------------------------

TEST_F(DrawingTest, LineExamplesFromTheRule) {
  struct Case {
    Line line;
    Pixels pixels;  // relative to the origin below
  };
  const Point origin{100, 200};
  const std::vector<Case> cases = {
      {{0, 0, 4, 1}, {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}},
      {{0, 0, 4, 2}, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
      // Given from the other end: the start is still the end with the smaller x.
      {{4, 1, 0, 0}, {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}},
      {{4, 2, 0, 0}, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
      // Steep, stepping x early on the start's side.
      {{0, 0, 1, 4}, {{0, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}}},
      // Going up from the start, whichever end is given first.
      {{0, 4, 1, 0}, {{0, 4}, {1, 3}, {1, 2}, {1, 1}, {1, 0}}},
      {{1, 0, 0, 4}, {{0, 4}, {1, 3}, {1, 2}, {1, 1}, {1, 0}}},
      {{0, 1, 4, 0}, {{0, 1}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}},
      // dx = dy is the exact diagonal.
      {{0, 0, 3, 3}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {{0, 3, 3, 0}, {{0, 3}, {1, 2}, {2, 1}, {3, 0}}},
      // A small slope still steps at the first quarter pixel: 4N - M = 0.
      {{0, 0, 8, 1}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}}},
      {{0, 0, 5, 0}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}},
      {{0, 3, 0, 0}, {{0, 0}, {0, 1}, {0, 2}, {0, 3}}},
      {{2, 2, 2, 2}, {{2, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(describe(c.line));
    reset();
    drawLine(actual_, c.line.x1 + origin.x, c.line.y1 + origin.y, c.line.x2 + origin.x,
             c.line.y2 + origin.y, kInk);
    Pixels shifted;
    for (const Point& p : c.pixels) shifted.push_back({p.x + origin.x, p.y + origin.y});
    expectPixels(shifted);
    EXPECT_EQ(differences(), "");
  }
}

TEST_F(DrawingTest, LinesOfAllSmallExtentsFollowTheFormula) {
  // Starts in the middle and at two corners, so the strides of every direction are used.
  for (const Point start : {Point{320, 240}, Point{12, 12}, Point{kMaxX - 12, kMaxY - 12}}) {
    for (int dx = -12; dx <= 12; ++dx) {
      for (int dy = -12; dy <= 12; ++dy) {
        const Line line{start.x, start.y, start.x + dx, start.y + dy};
        reset();
        drawLine(actual_, line.x1, line.y1, line.x2, line.y2, kInk);
        expectPixels(formulaLine(line));
        ASSERT_TRUE(screensMatch()) << describe(line) << ": " << differences();
      }
    }
  }
}

TEST_F(DrawingTest, RandomLinesOnTheDisplayFollowTheFormula) {
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> any_x(0, kMaxX);
  std::uniform_int_distribution<int> any_y(0, kMaxY);
  for (int i = 0; i < 3000; ++i) {
    const Line line{any_x(random), any_y(random), any_x(random), any_y(random)};
    reset();
    drawLine(actual_, line.x1, line.y1, line.x2, line.y2, kInk);
    expectPixels(formulaLine(line));
    ASSERT_TRUE(screensMatch()) << describe(line) << ": " << differences();
  }
}

// --- Clipping --------------------------------------------------------------------------------

struct ClipCase {
  const char* what;
  Line line;
  std::optional<Line> shortened;  // worked out by hand; none when nothing is drawn
};

const std::vector<ClipCase>& clipCases() {
  static const std::vector<ClipCase> cases = {
      {"leaves through the left edge", {-10, 100, 10, 110}, Line{0, 105, 10, 110}},
      {"leaves through the right edge", {630, 100, 650, 120}, Line{630, 100, 639, 109}},
      {"leaves through the top edge", {100, -10, 110, 10}, Line{105, 0, 110, 10}},
      {"leaves through the bottom edge", {200, 470, 220, 490}, Line{200, 470, 209, 479}},
      // y at x = 0 is 123.81, at x = 639 it is 275.95.
      {"crosses from left to right", {-100, 100, 740, 300}, Line{0, 124, 639, 276}},
      // x at y = 0 is 303.45, at y = 479 it is 336.48.
      {"crosses from top to bottom", {300, -50, 340, 530}, Line{303, 0, 336, 479}},
      {"crosses corner to corner", {-10, -10, 700, 700}, Line{0, 0, 479, 479}},
      {"horizontal across", {-50, 240, 700, 240}, Line{0, 240, 639, 240}},
      {"vertical across", {5, -100, 5, 1000}, Line{5, 0, 5, 479}},
      {"16-bit extremes, horizontal", {-32768, 240, 32767, 240}, Line{0, 240, 639, 240}},
      {"16-bit extremes, diagonal", {-32768, -32768, 32767, 32767}, Line{0, 0, 479, 479}},
      {"x = 640 is one pixel out", {600, 100, 640, 110}, Line{600, 100, 639, 110}},
      {"y = 480 is one pixel out", {100, 400, 100, 480}, Line{100, 400, 100, 479}},
      {"y = 480 on a diagonal", {320, 480, 330, 470}, Line{321, 479, 330, 470}},
      // Exact halves go to the even pixel: 0.5 -> 0, 1.5 -> 2, 11.5 -> 12.
      {"half pixel rounds down to even", {-1, 0, 1, 1}, Line{0, 0, 1, 1}},
      {"half pixel rounds up to even", {-1, 1, 1, 2}, Line{0, 2, 1, 2}},
      {"half pixel at the right edge", {637, 10, 641, 13}, Line{637, 10, 639, 12}},
      // From beyond a corner the line passes y = 0 at x = 120 but x = 0 at y = -0.375: it
      // crosses the top edge.
      {"beyond a corner, enters at the top", {-200, -1, 440, 1}, Line{120, 0, 440, 1}},
      // Here x = 0 is met at y = 0.58, on the display: it crosses the left edge.
      {"beyond a corner, enters at the left", {-10, -1, 630, 100}, Line{0, 1, 630, 100}},
      {"wholly left", {-5, 0, -1, 479}, std::nullopt},
      {"wholly right", {640, 0, 700, 10}, std::nullopt},
      {"wholly above", {0, -1, 639, -1}, std::nullopt},
      {"wholly below", {0, 480, 639, 600}, std::nullopt},
      {"row 480, just below", {0, 480, 639, 480}, std::nullopt},
      {"column 640, just right", {640, 0, 640, 479}, std::nullopt},
      {"passes outside a corner", {-10, 5, 5, -10}, std::nullopt},
      {"passes outside the far corner", {700, 400, 600, 600}, std::nullopt},
      {"vertical beside the display", {700, -5, 700, 600}, std::nullopt},
      {"16-bit extremes above the display", {-32768, -32768, 32767, -1}, std::nullopt},
  };
  return cases;
}

TEST_F(DrawingTest, ClippedLinesAreShortenedOntoTheEdges) {
  for (const ClipCase& c : clipCases()) {
    SCOPED_TRACE(std::string(c.what) + " " + describe(c.line));
    // Both directions: the ends are moved the same way whichever is given first.
    for (const Line line : {c.line, Line{c.line.x2, c.line.y2, c.line.x1, c.line.y1}}) {
      reset();
      drawLine(actual_, line.x1, line.y1, line.x2, line.y2, kInk);
      if (c.shortened) expectPixels(formulaLine(*c.shortened));
      EXPECT_EQ(differences(), "");
    }
  }
}

TEST_F(DrawingTest, HandWorkedClipsAgreeWithTheReferenceClip) {
  // Keeps the random sweep below honest: its reference must reproduce the worked cases.
  for (const ClipCase& c : clipCases()) {
    SCOPED_TRACE(std::string(c.what) + " " + describe(c.line));
    const std::optional<Line> reference = referenceClip(c.line);
    ASSERT_EQ(reference.has_value(), c.shortened.has_value());
    if (!reference) continue;
    EXPECT_EQ(describe(*reference), describe(*c.shortened));
  }
}

TEST_F(DrawingTest, RandomLinesCrossingTheEdgesMatchTheReferenceClip) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> wide_x(-400, kMaxX + 400);
  std::uniform_int_distribution<int> wide_y(-400, kMaxY + 400);
  std::uniform_int_distribution<int> near_x(-3, kMaxX + 3);
  std::uniform_int_distribution<int> near_y(-3, kMaxY + 3);
  int drawn = 0;
  for (int i = 0; i < 4000; ++i) {
    // Every other line has both ends within a few pixels of the display, where rounding at the
    // edges and one-pixel-out ends are common.
    const bool near = i % 2 == 0;
    const Line line = near ? Line{near_x(random), near_y(random), near_x(random), near_y(random)}
                           : Line{wide_x(random), wide_y(random), wide_x(random), wide_y(random)};
    reset();
    drawLine(actual_, line.x1, line.y1, line.x2, line.y2, kInk);
    if (const auto shortened = referenceClip(line)) {
      expectPixels(formulaLine(*shortened));
      ++drawn;
    }
    ASSERT_TRUE(screensMatch()) << describe(line) << ": " << differences();
  }
  // The sweep must mix lines that show with lines that miss, or it tests one side only.
  EXPECT_GT(drawn, 1000);
  EXPECT_LT(drawn, 4000);
}

// --- Rectangles ------------------------------------------------------------------------------

struct BoxCase {
  const char* what;
  Line corners;
};

TEST_F(DrawingTest, BoxOutlineIsItsFourClippedSides) {
  const std::vector<BoxCase> cases = {
      {"on the display", {10, 20, 50, 60}},
      {"corners swapped", {50, 60, 10, 20}},
      {"other diagonal", {50, 20, 10, 60}},
      {"partly outside left and bottom", {-20, 100, 50, 600}},
      {"partly outside right and top", {600, -30, 700, 40}},
      {"one pixel out right and bottom", {500, 400, 640, 480}},
      {"around the whole display", {-10, -10, 650, 490}},
      {"the display border", {0, 0, kMaxX, kMaxY}},
      {"wholly outside", {-50, -50, -1, 500}},
      {"flat", {5, 5, 20, 5}},
      {"one pixel", {7, 9, 7, 9}},
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.what);
    reset();
    const Line b = c.corners;
    drawBox(actual_, b.x1, b.y1, b.x2, b.y2, kInk);
    const int left = std::min(b.x1, b.x2), right = std::max(b.x1, b.x2);
    const int top = std::min(b.y1, b.y2), bottom = std::max(b.y1, b.y2);
    expectWhere([&](int x, int y) {
      const bool on_row = (y == top || y == bottom) && left <= x && x <= right;
      const bool on_column = (x == left || x == right) && top <= y && y <= bottom;
      return on_row || on_column;
    });
    EXPECT_EQ(differences(), "");
  }
}

TEST_F(DrawingTest, FillBoxFillsTheClippedRectangleForEveryCornerOrder) {
  const std::vector<BoxCase> cases = {
      {"on the display", {10, 20, 50, 60}},
      {"both corners equal", {7, 9, 7, 9}},
      {"one row", {3, 470, 300, 470}},
      {"one column", {639, 0, 639, 479}},
      {"cut at the top-left", {-50, -50, 20, 30}},
      {"cut at the bottom-right", {600, 470, 700, 900}},
      {"one pixel out at x = 640 and y = 480", {630, 470, 640, 480}},
      {"full width block", {-5, 100, 800, 200}},
      {"one pixel short of full width", {1, 100, kMaxX, 140}},
      {"whole display", {0, 0, kMaxX, kMaxY}},
      {"larger than the display", {-32768, -32768, 32767, 32767}},
      {"wholly outside", {-10, -10, -1, 479}},
      {"wholly below", {0, 480, 639, 481}},
  };
  for (const BoxCase& c : cases) {
    const Line b = c.corners;
    const int left = std::min(b.x1, b.x2), right = std::max(b.x1, b.x2);
    const int top = std::min(b.y1, b.y2), bottom = std::max(b.y1, b.y2);
    const std::vector<Line> orders = {
        {left, top, right, bottom},
        {right, top, left, bottom},
        {left, bottom, right, top},
        {right, bottom, left, top},
    };
    for (const Line& order : orders) {
      SCOPED_TRACE(std::string(c.what) + " " + describe(order));
      reset();
      fillBox(actual_, order.x1, order.y1, order.x2, order.y2, kInk);
      expectWhere([&](int x, int y) { return left <= x && x <= right && top <= y && y <= bottom; });
      EXPECT_EQ(differences(), "");
    }
  }
}

// --- Circles ---------------------------------------------------------------------------------

TEST_F(DrawingTest, SmallCirclesWorkedByHand) {
  struct Case {
    int radius;
    Pixels offsets;
  };
  const std::vector<Case> cases = {
      {0, {{0, 0}}},
      {1, {{0, -1}, {0, 1}, {-1, 0}, {1, 0}}},
      {2,
       {{0, -2},
        {0, 2},
        {-2, 0},
        {2, 0},
        {-1, -2},
        {1, -2},
        {-1, 2},
        {1, 2},
        {-2, -1},
        {2, -1},
        {-2, 1},
        {2, 1}}},
  };
  const Point centre{200, 150};
  for (const Case& c : cases) {
    SCOPED_TRACE("radius " + std::to_string(c.radius));
    reset();
    drawCircle(actual_, centre.x, centre.y, c.radius, kInk);
    Pixels pixels;
    for (const Point& p : c.offsets) pixels.push_back({centre.x + p.x, centre.y + p.y});
    expectPixels(pixels);
    EXPECT_EQ(differences(), "");
  }
}

TEST_F(DrawingTest, CirclesMatchTheMidpointRuleAndStayOnTheDisplay) {
  struct Case {
    const char* what;
    int cx, cy, radius;
  };
  const std::vector<Case> cases = {
      {"radius 50 fully inside", 320, 240, 50},
      {"radius 50 touching all sides of its box", 50, 50, 50},
      {"radius 50 touching the bottom-right", kMaxX - 50, kMaxY - 50, 50},
      {"odd radius", 300, 200, 37},
      {"near the bottom edge", 300, 500, 50},
      {"only its top row on the display", 300, 529, 50},
      {"centre at 530: nothing on the display", 300, 530, 50},
      {"one pixel out at the left", 49, 240, 50},
      {"one pixel out at the right", kMaxX - 49, 240, 50},
      {"one pixel out at the top", 320, 49, 50},
      {"one pixel out at the bottom", 320, kMaxY - 49, 50},
      {"just beyond the left edge", -51, 240, 50},
      {"top-left corner", 0, 0, 50},
      {"top-right corner", kMaxX, 0, 50},
      {"bottom-left corner", 0, kMaxY, 50},
      {"bottom-right corner", kMaxX, kMaxY, 50},
      {"centre x = 640", 640, 300, 50},
      {"around the display", 320, 240, 1000},
      {"huge radius crossing the display", -32000, 240, 32300},
      {"radius 0 off the display", 640, 480, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset();
    drawCircle(actual_, c.cx, c.cy, c.radius, kInk);
    expectPixels(referenceCircle(c.cx, c.cy, c.radius));
    EXPECT_EQ(differences(), "");
  }
}

TEST_F(DrawingTest, CircleWithOnlyItsTopArcOnTheDisplay) {
  // Radius 50 keeps y = 50 for x = 0 to 7 (d runs -49, -46, ... -1, 14), so with the centre at
  // y = 529 exactly the 15 pixels of row 479 around the centre column show.
  drawCircle(actual_, 300, 529, 50, kInk);
  expectWhere([](int x, int y) { return y == kMaxY && 293 <= x && x <= 307; });
  EXPECT_EQ(differences(), "");
}

TEST_F(DrawingTest, OutOfRangeCirclesDrawNothing) {
  // A negative radius is refused by the caller; here it must not draw or touch memory.
  drawCircle(actual_, 320, 240, -1, kInk);
  drawCircle(actual_, 320, 240, -50, kInk);
  // The largest 16-bit radius and centres stay clear of overflow.
  drawCircle(actual_, 32767, 32767, 32767, kInk);
  drawCircle(actual_, -32768, -32768, 32767, kInk);
  EXPECT_EQ(differences(), "");
}

}  // namespace
}  // namespace nopeustesti
