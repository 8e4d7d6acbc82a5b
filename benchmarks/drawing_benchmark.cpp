/*
 * Times drawLine, drawBox, fillBox and drawCircle on a framebuffer, first as single shapes and
 * then as a fixed list of 5000 steps. The offsets that most floors replay come from the drawing
 * code itself: collectPixels runs a shape on one shared scratch screen, scans the area it may
 * touch and blanks it again. The length of that list is also the item count of the timed drawing,
 * so both sides of a pair report the same number of pixels. This works only while the scratch
 * screen is blank between shapes and each scanned area covers all that its shape draws. Collecting
 * is done outside the timed loops.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "console/drawing.h"
#include "console/framebuffer.h"

// Each primitive is timed beside a floor: the same pixels stored by a plain loop over a
// precomputed list of offsets into a plain array, with no rule, no clipping and no checks. The
// ratio of the two is what the drawing code itself costs. Items are pixels.

namespace nopeustesti {
namespace {

// The cast comes first so that the product is formed in std::size_t.
constexpr std::size_t kScreenBytes = static_cast<std::size_t>(kScreenWidthPx) * kScreenHeightPx;
using Offsets = std::vector<std::uint32_t>;

// Empty when left > right or top > bottom, in which case the loops of collectPixels do nothing.
struct Rect {
  int left, top, right, bottom;  // on the display, inclusive
};

// Takes the corners in either order and cuts them to the display: (-300, -200) to (900, 700)
// becomes 0, 0, 639, 479. A shape wholly past an edge gives an empty rectangle, as two points at x
// = 640 do with left 640 and right 639.
Rect displayPart(int x1, int y1, int x2, int y2) {
  return {std::max(std::min(x1, x2), 0), std::max(std::min(y1, y2), 0),
          std::min(std::max(x1, x2), kScreenWidthPx - 1),
          std::min(std::max(y1, y2), kScreenHeightPx - 1)};
}

// Draws one shape on a blank scratch screen and lists the pixels it set, row by row; the area
// is blanked again afterwards so the next shape starts clean.
template <typename Draw>
void collectPixels(Framebuffer& scratch, Rect area, Draw draw, Offsets& out) {
  // The draw must use a colour other than 0, since the scan below takes 0 as not drawn; the
  // callers here pass 1.
  draw(scratch);
  for (int y = area.top; y <= area.bottom; ++y) {
    std::uint8_t* row = scratch.row(y);
    for (int x = area.left; x <= area.right; ++x) {
      if (row[x] != 0) {
        out.push_back(static_cast<std::uint32_t>(y * kScreenWidthPx + x));
        // A pixel set outside the area would be neither listed nor blanked, and would turn up in a
        // later shape whose area includes it.
        row[x] = 0;
      }
    }
  }
}

// One screen, made on first use and shared by all collecting; its users must leave it blank.
Framebuffer& scratchScreen() {
  static const auto screen = std::make_unique<Framebuffer>();
  return *screen;
}

struct LineCase {
  int x1, y1, x2, y2;
};

// Both are heap-held: a framebuffer is 300 KB.
struct Target {
  std::unique_ptr<Framebuffer> fb = std::make_unique<Framebuffer>();
  // make_unique zeroes the array, so its pages are written before timing begins.
  std::unique_ptr<std::uint8_t[]> plain = std::make_unique<std::uint8_t[]>(kScreenBytes);
};

// An offset that occurs twice is stored twice, which lets a workload's overlapping shapes cost the
// floor a store for each.
void storeAll(std::uint8_t* plain, const Offsets& offsets, std::uint8_t colour) {
  for (std::uint32_t offset : offsets) plain[offset] = colour;
}

// --- Single lines ----------------------------------------------------------------------------

const LineCase kLongLine{0, 10, 639, 300};      // x-major, 640 pixels
const LineCase kShortLine{100, 100, 107, 103};  // 8 pixels
// The offsets of this line still come out row by row, so its floor stores one pixel in each row,
// going down.
const LineCase kSteepLine{200, 0, 260, 479};    // y-major, 480 pixels
// Both ends lie outside. With a slope of 900 / 1200 = 0.75 the line meets the left edge near y =
// 25 and leaves through the bottom near x = 605, so only its middle part is visible.
const LineCase kClippedLine{-300, -200, 900, 700};

Offsets linePixels(const LineCase& l) {
  Offsets offsets;
  collectPixels(
      scratchScreen(), displayPart(l.x1, l.y1, l.x2, l.y2),
      [&](Framebuffer& fb) { drawLine(fb, l.x1, l.y1, l.x2, l.y2, 1); }, offsets);
  return offsets;
}

// The byte colour goes up before each draw and wraps from 255 to 0, so successive iterations never
// store the same value. The pixels are counted after the loop, which keeps the scan out of the
// time.
void BM_DrawLine(benchmark::State& state, LineCase l) {
  Target target;
  std::uint8_t colour = 0;
  for (auto _ : state) {
    drawLine(*target.fb, l.x1, l.y1, l.x2, l.y2, ++colour);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(linePixels(l).size()));
}

// The list must be complete before the loop starts, so that only the stores are timed.
void BM_DrawLineFloor(benchmark::State& state, LineCase l) {
  Target target;
  const Offsets offsets = linePixels(l);
  std::uint8_t colour = 0;
  for (auto _ : state) {
    storeAll(target.plain.get(), offsets, ++colour);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(offsets.size()));
}

// The words long and short serve only as text in the benchmark's name, as in BM_DrawLine/long, so
// it does not matter that they are keywords.
BENCHMARK_CAPTURE(BM_DrawLine, long, kLongLine);
BENCHMARK_CAPTURE(BM_DrawLineFloor, long, kLongLine);
BENCHMARK_CAPTURE(BM_DrawLine, short, kShortLine);
BENCHMARK_CAPTURE(BM_DrawLineFloor, short, kShortLine);
BENCHMARK_CAPTURE(BM_DrawLine, steep, kSteepLine);
BENCHMARK_CAPTURE(BM_DrawLineFloor, steep, kSteepLine);
BENCHMARK_CAPTURE(BM_DrawLine, clipped, kClippedLine);
BENCHMARK_CAPTURE(BM_DrawLineFloor, clipped, kClippedLine);

// --- Rectangles and circles ------------------------------------------------------------------

const LineCase kBox{100, 80, 540, 400};

// The offsets are needed here only for their count. A pixel that one drawBox call writes more than
// once is counted once, because the scan sees the finished picture.
void BM_DrawBox(benchmark::State& state) {
  Target target;
  Offsets offsets;
  collectPixels(
      scratchScreen(), displayPart(kBox.x1, kBox.y1, kBox.x2, kBox.y2),
      [](Framebuffer& fb) { drawBox(fb, kBox.x1, kBox.y1, kBox.x2, kBox.y2, 1); }, offsets);
  std::uint8_t colour = 0;
  for (auto _ : state) {
    drawBox(*target.fb, kBox.x1, kBox.y1, kBox.x2, kBox.y2, ++colour);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(offsets.size()));
}
BENCHMARK(BM_DrawBox);

void BM_DrawBoxFloor(benchmark::State& state) {
  Target target;
  Offsets offsets;
  collectPixels(
      scratchScreen(), displayPart(kBox.x1, kBox.y1, kBox.x2, kBox.y2),
      [](Framebuffer& fb) { drawBox(fb, kBox.x1, kBox.y1, kBox.x2, kBox.y2, 1); }, offsets);
  std::uint8_t colour = 0;
  for (auto _ : state) {
    storeAll(target.plain.get(), offsets, ++colour);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(offsets.size()));
}
BENCHMARK(BM_DrawBoxFloor);

void BM_FillBoxWholeScreen(benchmark::State& state) {
  Target target;
  std::uint8_t colour = 0;
  for (auto _ : state) {
    // The corners are inclusive, hence the - 1 on both; the item count is kScreenBytes because a
    // pixel takes one byte.
    fillBox(*target.fb, 0, 0, kScreenWidthPx - 1, kScreenHeightPx - 1, ++colour);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kScreenBytes));
}
BENCHMARK(BM_FillBoxWholeScreen);

// Floor for a whole-screen fill: one memset of the 307,200 bytes.
void BM_FillBoxWholeScreenFloor(benchmark::State& state) {
  Target target;
  std::uint8_t colour = 0;
  for (auto _ : state) {
    std::memset(target.plain.get(), ++colour, kScreenBytes);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kScreenBytes));
}
BENCHMARK(BM_FillBoxWholeScreenFloor);

// A bar like the progress display's: rows that are not full width, one memset each.
void BM_FillBoxBar(benchmark::State& state) {
  Target target;
  std::uint8_t colour = 0;
  for (auto _ : state) {
    fillBox(*target.fb, 10, 30, 330, 44, ++colour);
    benchmark::ClobberMemory();
  }
  // Both ends are included: 330 - 10 + 1 = 321 columns and 44 - 30 + 1 = 15 rows, or 4815 pixels
  // an iteration.
  state.SetItemsProcessed(state.iterations() * 321 * 15);
}
BENCHMARK(BM_FillBoxBar);

struct CircleCase {
  int cx, cy, radius;
};

const CircleCase kCircleInside{320, 240, 50};
const CircleCase kCircleAtBottom{320, 500, 50};  // the lower part below the display

// The scanned area is the square around the circle, cut to the display. For kCircleAtBottom it is
// columns 270 to 370 and rows 450 to 479 of the full 450 to 550.
Offsets circlePixels(const CircleCase& c) {
  Offsets offsets;
  collectPixels(
      scratchScreen(),
      displayPart(c.cx - c.radius, c.cy - c.radius, c.cx + c.radius, c.cy + c.radius),
      [&](Framebuffer& fb) { drawCircle(fb, c.cx, c.cy, c.radius, 1); }, offsets);
  return offsets;
}

void BM_DrawCircle(benchmark::State& state, CircleCase c) {
  Target target;
  std::uint8_t colour = 0;
  for (auto _ : state) {
    drawCircle(*target.fb, c.cx, c.cy, c.radius, ++colour);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(circlePixels(c).size()));
}

void BM_DrawCircleFloor(benchmark::State& state, CircleCase c) {
  Target target;
  const Offsets offsets = circlePixels(c);
  std::uint8_t colour = 0;
  for (auto _ : state) {
    storeAll(target.plain.get(), offsets, ++colour);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(offsets.size()));
}

BENCHMARK_CAPTURE(BM_DrawCircle, r50_inside, kCircleInside);
BENCHMARK_CAPTURE(BM_DrawCircleFloor, r50_inside, kCircleInside);
BENCHMARK_CAPTURE(BM_DrawCircle, r50_cut_at_bottom, kCircleAtBottom);
BENCHMARK_CAPTURE(BM_DrawCircleFloor, r50_cut_at_bottom, kCircleAtBottom);

// --- The graphics workload's shapes ----------------------------------------------------------

// 5000 steps placed as the graphics phase places them: x in [0, 640), y in [50, 480), rounded
// to whole pixels (so 640 and 480 occur), each joined to the point before, the first to
// (100, 100); the circle is centred 50 pixels below the point.
struct Step {
  int x, y, previous_x, previous_y;
};

// Built once from a fixed seed, so the drawing, its pixel count and its floor all work from the
// same steps in a run.
const std::vector<Step>& workloadSteps() {
  static const std::vector<Step> steps = [] {
    std::vector<Step> v;
    std::mt19937 random(2);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    int previous_x = 100;
    int previous_y = 100;
    for (int i = 0; i < 5000; ++i) {
      // A draw of 0.9999 gives 639.94, which rounds to 640, one column past the display. x is
      // drawn before y in a statement of its own, which fixes the order of the random numbers.
      const int x = static_cast<int>(std::nearbyint(unit(random) * 640.0f));
      const int y = static_cast<int>(std::nearbyint(unit(random) * 430.0f + 50.0f));
      v.push_back({x, y, previous_x, previous_y});
      previous_x = x;
      previous_y = y;
    }
    return v;
  }();
  return steps;
}

// The enumerator Step does not clash with the struct of that name, because the enum is scoped.
enum class Shape { Line, Box, Circle, Step };

void drawShape(Framebuffer& fb, Shape shape, const Step& s, std::uint8_t colour) {
  switch (shape) {
    case Shape::Line:
      drawLine(fb, s.x, s.y, s.previous_x, s.previous_y, colour);
      break;
    case Shape::Box:
      drawBox(fb, s.x, s.y, s.previous_x, s.previous_y, colour);
      break;
    case Shape::Circle:
      // With the centre 50 below and a radius of 50, the circle's top touches the step's own
      // point.
      drawCircle(fb, s.x, s.y + 50, 50, colour);
      break;
    case Shape::Step:
      setPixel(fb, s.x, s.y, colour);
      drawLine(fb, s.x, s.y, s.previous_x, s.previous_y, colour);
      drawBox(fb, s.x, s.y, s.previous_x, s.previous_y, colour);
      drawCircle(fb, s.x, s.y + 50, 50, colour);
      break;
  }
}

// The circle reaches from s.y down to s.y + 100. Shape::Step must not be passed: it would get the
// rectangle of the line and box, which misses the circle, so workloadPixels splits a step into its
// parts first.
Rect areaOf(Shape shape, const Step& s) {
  return shape == Shape::Circle ? displayPart(s.x - 50, s.y, s.x + 50, s.y + 100)
                                : displayPart(s.x, s.y, s.previous_x, s.previous_y);
}

Offsets workloadPixels(Shape shape) {
  Offsets offsets;
  for (const Step& s : workloadSteps()) {
    if (shape != Shape::Step) {
      collectPixels(
          scratchScreen(), areaOf(shape, s), [&](Framebuffer& fb) { drawShape(fb, shape, s, 1); },
          offsets);
      continue;
    }
    // A whole step, shape by shape, so the pixels its shapes share are stored once by each.
    if (s.x < kScreenWidthPx && s.y < kScreenHeightPx) {
      // Without the bounds test, x = 640 would give the offset of column 0 in the next row.
      offsets.push_back(static_cast<std::uint32_t>(s.y * kScreenWidthPx + s.x));
    }
    // The same order as in drawShape, after the single pixel.
    for (Shape part : {Shape::Line, Shape::Box, Shape::Circle}) {
      collectPixels(
          scratchScreen(), areaOf(part, s), [&](Framebuffer& fb) { drawShape(fb, part, s, 1); },
          offsets);
    }
  }
  return offsets;
}

// One iteration draws all 5000 steps in one colour. The walk over the steps and the switch in
// drawShape are part of the time, while the floor runs through one flat list.
void BM_Workload(benchmark::State& state, Shape shape) {
  Target target;
  const auto& steps = workloadSteps();
  std::uint8_t colour = 0;
  for (auto _ : state) {
    ++colour;
    for (const Step& s : steps) drawShape(*target.fb, shape, s, colour);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() *
                          static_cast<std::int64_t>(workloadPixels(shape).size()));
}

void BM_WorkloadFloor(benchmark::State& state, Shape shape) {
  Target target;
  const Offsets offsets = workloadPixels(shape);
  std::uint8_t colour = 0;
  for (auto _ : state) {
    storeAll(target.plain.get(), offsets, ++colour);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(offsets.size()));
}

BENCHMARK_CAPTURE(BM_Workload, lines_5000, Shape::Line)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_WorkloadFloor, lines_5000, Shape::Line)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Workload, boxes_5000, Shape::Box)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_WorkloadFloor, boxes_5000, Shape::Box)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Workload, circles_5000, Shape::Circle)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_WorkloadFloor, circles_5000, Shape::Circle)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Workload, steps_5000, Shape::Step)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_WorkloadFloor, steps_5000, Shape::Step)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace nopeustesti
