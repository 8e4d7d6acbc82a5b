// The slowdown gate read from comparisons made by hand: only the whole run's upper bound
// against 1 / (1 + percent / 100) decides, the baseline is never gated, an entry without an
// interval is undecided, and the copies' throughput does not count.
#include "compare/slowdown_gate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "compare/comparison.h"

namespace nopeustesti {
namespace {

ComparisonEntry entryOf(const std::string& label, double ratio, std::optional<double> low,
                        std::optional<double> high) {
  ComparisonEntry entry;
  entry.label = label;
  FigureComparison& whole = entry.figures[kPhaseCount];
  whole.speed_ratio = ratio;
  whole.speed_ratio_low = low;
  whole.speed_ratio_high = high;
  return entry;
}

std::vector<std::size_t> placesOf(const std::vector<SlowdownGate::Entry>& entries) {
  std::vector<std::size_t> places;
  for (const SlowdownGate::Entry& entry : entries) places.push_back(entry.entry);
  return places;
}

TEST(SlowdownGate, TheUpperBoundBelowTheLimitFails) {
  const double limit = 1 / 1.05;
  Comparison comparison;
  ComparisonEntry baseline = entryOf("A", 1, std::nullopt, std::nullopt);
  baseline.baseline = true;
  comparison.entries.push_back(baseline);
  // Slower by more than 5 % beyond doubt: the bound just under the limit.
  comparison.entries.push_back(entryOf("B", 0.9, 0.85, std::nextafter(limit, 0.0)));
  // On the limit itself: not wholly below it.
  comparison.entries.push_back(entryOf("C", 0.9, 0.85, limit));
  // Significantly slower, but by less than 5 %.
  comparison.entries.push_back(entryOf("D", 0.97, 0.96, 0.98));
  // No interval: one invocation on a side, however slow it looks.
  comparison.entries.push_back(entryOf("E", 0.5, std::nullopt, std::nullopt));
  // Faster.
  comparison.entries.push_back(entryOf("F", 1.5, 1.4, 1.6));
  // Half as slow as allowed, the interval reaching past the limit only in its upper bound.
  comparison.entries.push_back(entryOf("G", 0.5, 0.1, 0.96));
  // A bound that is no number tells nothing either way.
  comparison.entries.push_back(entryOf("H", 0.5, 0.4, std::nan("")));
  const SlowdownGate gate = slowdownGate(comparison, 5);
  EXPECT_EQ(gate.percent, 5);
  EXPECT_DOUBLE_EQ(gate.ratio_limit, limit);
  EXPECT_TRUE(gate.failed());
  EXPECT_EQ(placesOf(gate.failing), (std::vector<std::size_t>{1}));
  EXPECT_EQ(placesOf(gate.undecided), (std::vector<std::size_t>{4, 7}));
  EXPECT_EQ(placesOf(gate.passing), (std::vector<std::size_t>{2, 3, 5, 6}));
  ASSERT_EQ(gate.failing.size(), 1u);
  EXPECT_EQ(gate.failing[0].speed_ratio, 0.9);
  EXPECT_EQ(gate.failing[0].speed_ratio_low, 0.85);
  EXPECT_FALSE(gate.gatedNothing());
}

// The limit follows the percentage: 2 × slower fails at 50 % and passes at 100 %, where a
// ratio of 0.5 is exactly as slow as allowed.
TEST(SlowdownGate, TheLimitFollowsThePercentage) {
  Comparison comparison;
  comparison.entries.push_back(entryOf("A", 1, std::nullopt, std::nullopt));
  comparison.entries[0].baseline = true;
  comparison.entries.push_back(entryOf("B", 0.49, 0.48, 0.5));
  EXPECT_TRUE(slowdownGate(comparison, 50).failed());
  EXPECT_TRUE(slowdownGate(comparison, 99).failed());
  EXPECT_FALSE(slowdownGate(comparison, 100).failed());
  EXPECT_FALSE(slowdownGate(comparison, 150).failed());
  EXPECT_DOUBLE_EQ(slowdownGate(comparison, 100).ratio_limit, 0.5);
}

// The baseline may be anywhere among the entries (--sort=total), and is never gated, even with
// a ratio of its own that would fail.
TEST(SlowdownGate, NeverGatesTheBaselineWhereverItStands) {
  Comparison comparison;
  comparison.entries.push_back(entryOf("B", 2, 1.9, 2.1));
  ComparisonEntry baseline = entryOf("A", 0.1, 0.05, 0.2);
  baseline.baseline = true;
  comparison.entries.push_back(baseline);
  comparison.baseline = 1;
  const SlowdownGate gate = slowdownGate(comparison, 5);
  EXPECT_FALSE(gate.failed());
  EXPECT_EQ(placesOf(gate.passing), (std::vector<std::size_t>{0}));
  EXPECT_TRUE(gate.undecided.empty());
}

// Copies' throughput twice as slow does not fail a single copy that keeps its speed.
TEST(SlowdownGate, DoesNotGateTheCopiesThroughput) {
  Comparison comparison;
  comparison.entries.push_back(entryOf("A", 1, std::nullopt, std::nullopt));
  comparison.entries[0].baseline = true;
  ComparisonEntry with_copies = entryOf("B", 1.0, 0.99, 1.01);
  CopiesComparison copies;
  copies.count = 4;
  copies.figures[kPhaseCount].speed_ratio = 0.5;
  copies.figures[kPhaseCount].speed_ratio_low = 0.45;
  copies.figures[kPhaseCount].speed_ratio_high = 0.55;
  with_copies.copies = copies;
  comparison.entries.push_back(with_copies);
  EXPECT_FALSE(slowdownGate(comparison, 5).failed());
}

}  // namespace
}  // namespace nopeustesti
