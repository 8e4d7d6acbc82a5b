// When invocations were made: the time stamps read, the sittings they make, and the pairs of
// two entries taken in turn.
#include "compare/sittings.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace nopeustesti::testing {
namespace {

TEST(SecondsOf, ReadsTheExportsTimeStamps) {
  struct Case {
    const char* text;
    std::optional<double> seconds;
  };
  for (const Case& c : {
           Case{"1970-01-01T00:00:00Z", 0},
           Case{"2027-01-03T15:09:35Z", 1798988975},
           Case{"2024-02-29T23:59:59Z", 1709251199},  // a leap day
           Case{"2027-01-03T15:09:35.25Z", 1798988975.25},
           Case{"2027-01-03T17:09:35+02:00", 1798988975},
           Case{"2027-01-03T10:39:35-04:30", 1798988975},
           Case{"2027-01-03 15:09:35Z", 1798988975},
           // No zone, no time, or not a time at all: unknown.
           Case{"2027-01-03T15:09:35", std::nullopt},
           Case{"2027-01-03", std::nullopt},
           Case{"2027-13-03T15:09:35Z", std::nullopt},
           Case{"2027-01-03T25:09:35Z", std::nullopt},
           Case{"2027-01-03T15:09:35Zulu", std::nullopt},
           Case{"yesterday", std::nullopt},
           Case{"", std::nullopt},
       }) {
    EXPECT_EQ(secondsOf(c.text), c.seconds) << c.text;
  }
}

MeasurementExport exportAt(const std::vector<std::optional<std::string>>& stamps,
                           double level_ms = 100) {
  MeasurementExport exported;
  exported.timestamp = stamps.empty() ? std::nullopt : stamps.front();
  for (std::size_t i = 0; i < stamps.size(); ++i) {
    std::array<double, kFigureCount> medians{};
    medians.fill(level_ms + static_cast<double>(i));
    exported.invocation_medians_ms.push_back(medians);
  }
  exported.invocation_timestamps = stamps;
  return exported;
}

TEST(TimedInvocations, TakeEachInvocationsTimeAndAnUntimedExportAsAWhole) {
  const std::vector<MeasurementExport> exports{
      exportAt({"2027-01-03T15:00:00Z", "2027-01-03T15:00:02Z"}),
      exportAt({"2027-01-03T16:00:00Z", std::nullopt}), exportAt({"2027-01-03T17:00:00Z"})};
  const std::vector<TimedInvocation> timed = timedInvocationsOf(exports, {0, 1, 2});
  ASSERT_EQ(timed.size(), 5u);
  EXPECT_EQ(timed[0].seconds, secondsOf("2027-01-03T15:00:00Z"));
  EXPECT_EQ(timed[1].seconds, secondsOf("2027-01-03T15:00:02Z"));
  // One invocation of the second export has no time: neither can be placed.
  EXPECT_EQ(timed[2].seconds, std::nullopt);
  EXPECT_EQ(timed[3].seconds, std::nullopt);
  EXPECT_EQ(timed[4].seconds, secondsOf("2027-01-03T17:00:00Z"));
  EXPECT_DOUBLE_EQ(timed[1].log_ms[kPhaseCount], std::log(101.0));
  EXPECT_EQ(timed[3].export_place, 1u);
  EXPECT_EQ(exportsWithoutTime(exports, {0, 1, 2}), std::vector<std::size_t>{1});
}

TEST(TimedInvocations, TakeAnExportMadeWithoutItsInvocationsAsOneAtItsTime) {
  MeasurementExport exported;
  exported.timestamp = "2027-01-03T15:00:00Z";
  for (auto& samples : exported.samples_ms) samples = {3, 1, 2};
  const std::vector<TimedInvocation> timed = timedInvocationsOf({exported}, {0});
  ASSERT_EQ(timed.size(), 1u);
  EXPECT_EQ(timed[0].seconds, secondsOf("2027-01-03T15:00:00Z"));
  EXPECT_DOUBLE_EQ(timed[0].log_ms[0], std::log(2.0));
}

std::vector<TimedInvocation> at(const std::vector<std::optional<double>>& minutes) {
  std::vector<TimedInvocation> invocations;
  for (std::size_t i = 0; i < minutes.size(); ++i) {
    TimedInvocation& one = invocations.emplace_back();
    if (minutes[i]) one.seconds = *minutes[i] * 60;
    one.export_place = minutes[i] ? i : 100;  // the untimed ones of one export
    one.log_ms.fill(static_cast<double>(i));
  }
  return invocations;
}

TEST(Sittings, HoldTheInvocationsBegunWithinTheirTimeOfTheFirst) {
  using Sittings = std::vector<std::vector<std::size_t>>;
  struct Case {
    const char* name;
    std::vector<std::optional<double>> minutes;
    Sittings sittings;
  };
  for (const Case& c : {
           Case{"a burst", {0, 0.1, 0.2}, {{0, 1, 2}}},
           Case{"spread out", {0, 15, 30}, {{0}, {1}, {2}}},
           // Two minutes apart: a new sitting once ten minutes have passed since its first,
           // however close the invocations are to each other.
           Case{"every two minutes", {0, 2, 4, 6, 8, 10, 12}, {{0, 1, 2, 3, 4}, {5, 6}}},
           Case{"in any order", {30, 0, 31, 1}, {{1, 3}, {0, 2}}},
           // Ten minutes to the second begin a sitting of their own.
           Case{"at the edge", {0, 9.99, 10}, {{0, 1}, {2}}},
           Case{"untimed after the timed", {std::nullopt, 0, std::nullopt, 20}, {{1}, {3}, {0, 2}}},
       }) {
    EXPECT_EQ(sittingsOf(at(c.minutes), 600), c.sittings) << c.name;
  }
  const auto invocations = at({0, 1, 20});
  const std::vector<double> levels = sittingLevels(invocations, {{0, 1}, {2}}, kPhaseCount);
  EXPECT_EQ(levels, (std::vector<double>{0.5, 2}));
}

TEST(AlternatingPairs, PairEachWithItsNeighbourOfTheOther) {
  using Pairs = std::vector<Pairing::Pair>;
  struct Case {
    const char* name;
    std::vector<std::optional<double>> entry, baseline;  // minutes
    std::optional<Pairs> pairs;
    std::size_t left_out = 0;
  };
  // Bursts of three, five seconds apart, every two minutes.
  const auto bursts = [](double first, int count) {
    std::vector<std::optional<double>> minutes;
    for (int b = 0; b < count; ++b) {
      for (int i = 0; i < 3; ++i) minutes.push_back(first + 2 * b + i / 12.0);
    }
    return minutes;
  };
  for (const Case& c : {
           Case{"in turn",
                {1, 3, 5, 7},
                {0, 2, 4, 6},
                Pairs{{{0}, {0}}, {{1}, {1}}, {{2}, {2}}, {{3}, {3}}}},
           // The entry first in every pair: the same pairs.
           Case{"the entry first", {0, 2, 4}, {1, 3, 5}, Pairs{{{0}, {0}}, {{1}, {1}}, {{2}, {2}}}},
           // One more of the baseline: left out, and said so.
           Case{"one without a partner",
                {1, 3, 5, 7},
                {0, 2, 4, 6, 8},
                Pairs{{{0}, {0}}, {{1}, {1}}, {{2}, {2}}, {{3}, {3}}},
                1},
           // Bursts taken in turn: each burst with the other's next to it.
           Case{"bursts in turn", bursts(1, 3), bursts(0, 3),
                Pairs{{{0, 1, 2}, {0, 1, 2}}, {{3, 4, 5}, {3, 4, 5}}, {{6, 7, 8}, {6, 7, 8}}}},
           // A burst of each: one pair, too few.
           Case{"bursts", {10, 10.1, 10.2, 10.3}, {0, 0.1, 0.2, 0.3}, std::nullopt},
           // Too far apart to share the machine's moment.
           Case{"a quarter of an hour apart", {15, 45, 75}, {0, 30, 60}, std::nullopt},
           // Too many left out: the bursts at 20 and 30 minutes, over half of them.
           Case{"mostly bursts",
                {1, 3, 5, 20, 20.1, 20.2, 20.3},
                {0, 2, 4, 30, 30.1, 30.2},
                std::nullopt},
           Case{"an untimed one", {1, 3, std::nullopt}, {0, 2, 4}, std::nullopt},
       }) {
    const std::optional<Pairing> pairing = alternatingPairs(at(c.entry), at(c.baseline), 180);
    EXPECT_EQ(pairing.has_value(), c.pairs.has_value()) << c.name;
    if (!pairing || !c.pairs) continue;
    EXPECT_EQ(pairing->pairs, *c.pairs) << c.name;
    EXPECT_EQ(pairing->left_out, c.left_out) << c.name;
  }
}

TEST(AlternatingPairs, DifferTheMeansOfEachPairsInvocations) {
  const std::vector<TimedInvocation> entry = at({1, 1.1});          // log levels 0 and 1
  const std::vector<TimedInvocation> baseline = at({0, 0.1, 0.2});  // 0, 1 and 2
  const Pairing::Pair pair{{0, 1}, {0, 1, 2}};
  EXPECT_DOUBLE_EQ(pairDifference(pair, entry, baseline, kPhaseCount), 1 - 0.5);
}

}  // namespace
}  // namespace nopeustesti::testing
