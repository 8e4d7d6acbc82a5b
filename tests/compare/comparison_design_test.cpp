// The comparison's verdicts in time, simulated: a machine whose level drifts as this one's does
// (drift_model.h) measured in the designs users measure in, from invocations spread over hours to
// bursts of them and to two settings taken in turn. In every design a machine compared with
// itself is called different at most as often as alpha allows, and the difference the
// comparison says it could have found is found in four comparisons of five that say it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compare/comparison.h"
#include "compare/drift_model.h"

namespace nopeustesti::testing {
namespace {

constexpr double kAlpha = 0.05;
constexpr std::size_t kWholeRun = kPhaseCount;
#ifdef NOPEUSTESTI_SANITIZED
constexpr int kComparisons = 200;  // the same designs, fewer of them, under the sanitizers
#else
constexpr int kComparisons = 1000;
#endif
// Of a true difference, where the band matters less than the time.
constexpr int kPowerComparisons = kComparisons / 2;

// Three standard deviations of a share of kComparisons around p.
double band(double p) {
  return 3 * std::sqrt(p * (1 - p) / kComparisons);
}

struct Timed {
  double minute;
  bool of_b;
};

// A design: when A's and B's invocations are made, in minutes, drawn afresh each comparison.
struct Design {
  const char* name;
  std::vector<Timed> (*times)(std::mt19937_64& random);
  bool b_on_another_host = false;  // so that nothing is paired
};

constexpr double kBurstStep = 5.0 / 60;  // the invocations of a burst, five seconds apart

std::vector<Timed> both(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<Timed> times;
  for (const double minute : a) times.push_back({minute, false});
  for (const double minute : b) times.push_back({minute, true});
  return times;
}

std::vector<double> evenly(double from, double step, int count) {
  std::vector<double> minutes;
  for (int i = 0; i < count; ++i) minutes.push_back(from + step * i);
  return minutes;
}

const Design kDesigns[] = {
    // 5 and 5, a quarter of an hour apart, B's after A's.
    {"spread", [](std::mt19937_64&) { return both(evenly(0, 15, 5), evenly(75, 15, 5)); }},
    // 5 and 5 a quarter of an hour apart, B's halfway between A's: paired, 7.5 minutes apart.
    {"spread in turn", [](std::mt19937_64&) { return both(evenly(0, 15, 5), evenly(7.5, 15, 5)); }},
    // 5 and 5 of the minutes of an hour, at random.
    {"random",
     [](std::mt19937_64& random) {
       std::vector<double> minutes = evenly(0, 1, 60);
       std::shuffle(minutes.begin(), minutes.end(), random);
       return both({minutes.begin(), minutes.begin() + 5},
                   {minutes.begin() + 5, minutes.begin() + 10});
     }},
    // A burst of 5 each, one after the other, and half an hour apart.
    {"adjacent bursts",
     [](std::mt19937_64&) {
       return both(evenly(0, kBurstStep, 5), evenly(5 * kBurstStep, kBurstStep, 5));
     }},
    {"bursts far apart",
     [](std::mt19937_64&) { return both(evenly(0, kBurstStep, 5), evenly(30, kBurstStep, 5)); }},
    // Three bursts of 3 each, a quarter of an hour between A's and B's.
    {"sittings of bursts",
     [](std::mt19937_64&) {
       std::vector<double> a, b;
       for (int s = 0; s < 3; ++s) {
         for (int i = 0; i < 3; ++i) {
           a.push_back(30.0 * s + kBurstStep * i);
           b.push_back(30.0 * s + 15 + kBurstStep * i);
         }
       }
       return both(a, b);
     }},
    // 8 and 8 taken in turn a minute apart: A B A B ...
    {"in turn", [](std::mt19937_64&) { return both(evenly(0, 2, 8), evenly(1, 2, 8)); }},
    // Bursts of 3 taken in turn, A's every two minutes and B's a minute later, 4 each: paired
    // burst by burst.
    {"bursts in turn",
     [](std::mt19937_64&) {
       std::vector<double> a, b;
       for (int s = 0; s < 4; ++s) {
         for (int i = 0; i < 3; ++i) {
           a.push_back(2.0 * s + kBurstStep * i);
           b.push_back(2.0 * s + 1 + kBurstStep * i);
         }
       }
       return both(a, b);
     }},
    // The same as in turn, B's under another host's name: the sittings' test, unpaired.
    {"in turn, unpaired", [](std::mt19937_64&) { return both(evenly(0, 2, 8), evenly(1, 2, 8)); },
     true},
};

// One comparison of the design: B faster than A by difference (a share of the speed), its
// invocations grouped into sittings of sitting_seconds (0: each invocation one) and paired when
// within pair_seconds.
Comparison compareOnce(const Design& design, double difference, std::uint64_t seed,
                       StatisticsCache& tables, double sitting_seconds = 600,
                       double pair_seconds = 180) {
  std::mt19937_64 random(seed);
  std::vector<Timed> times = design.times(random);
  std::vector<std::size_t> order(times.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](std::size_t x, std::size_t y) { return times[x].minute < times[y].minute; });
  DriftingMachine machine(seed * 7919 + 13);
  std::vector<MeasurementExport> a, b;
  for (const std::size_t i : order) {
    const Timed& at = times[i];
    (at.of_b ? b : a)
        .push_back(machine.invocation(at.minute, at.of_b ? "B" : "A",
                                      at.of_b ? 1 / (1 + difference) : 1.0,
                                      at.of_b && design.b_on_another_host ? "toinen" : "malli"));
  }
  a.insert(a.end(), b.begin(), b.end());
  return compareExports(
      a, {.alpha = kAlpha, .sitting_seconds = sitting_seconds, .pair_seconds = pair_seconds},
      tables);
}

struct Shares {
  double whole = 0;                 // of comparisons whose whole run was called different
  double any_phase = 0;             // whose phases had any called different
  double verdicts = 0;              // that gave a verdict at all
  std::optional<VerdictTest> test;  // the test the last comparison used
};

Shares sharesOf(const Design& design, double difference, std::uint64_t seed,
                StatisticsCache& tables, int comparisons = kComparisons) {
  Shares shares;
  for (int c = 0; c < comparisons; ++c) {
    const Comparison comparison = compareOnce(design, difference, seed + c, tables);
    const ComparisonEntry& b = comparison.entries.at(1);
    shares.test = b.test;
    shares.whole += b.figures[kWholeRun].significant.value_or(false);
    shares.verdicts += b.figures[kWholeRun].p_value.has_value();
    bool any = false;
    for (std::size_t k = 0; k < kPhaseCount; ++k) any |= b.figures[k].significant.value_or(false);
    shares.any_phase += any;
  }
  shares.whole /= comparisons;
  shares.any_phase /= comparisons;
  shares.verdicts /= comparisons;
  return shares;
}

// Of the comparisons of a machine with itself that state a detectable difference, the share in
// which a comparison of the same design, with that difference made real, finds it.
std::optional<double> promiseKept(const Design& design, std::uint64_t seed,
                                  StatisticsCache& tables) {
  int stated = 0;
  int found = 0;
  for (int c = 0; c < kPowerComparisons; ++c) {
    const Comparison comparison = compareOnce(design, 0, seed + c, tables);
    const auto& pct = comparison.entries.at(1).figures[kWholeRun].detectable_difference_pct;
    if (!pct) continue;
    ++stated;
    const Comparison real = compareOnce(design, *pct / 100, seed + 500000 + c, tables);
    found += real.entries.at(1).figures[kWholeRun].significant.value_or(false);
  }
  if (stated == 0) return std::nullopt;
  return static_cast<double>(found) / stated;
}

TEST(ComparisonDesigns, CallAMachineDifferentFromItselfNoMoreOftenThanAlpha) {
  StatisticsCache tables(kAlpha);
  std::uint64_t seed = 100000;
  for (const Design& design : kDesigns) {
    const Shares same = sharesOf(design, 0, seed += 10000, tables);
    std::printf("%-20s same machine: whole run %.3f, any phase %.3f, verdicts %.3f\n", design.name,
                same.whole, same.any_phase, same.verdicts);
    RecordProperty(std::string(design.name) + " same whole", std::to_string(same.whole));
    RecordProperty(std::string(design.name) + " same any phase", std::to_string(same.any_phase));
    EXPECT_LE(same.whole, kAlpha + band(kAlpha)) << design.name;
    // The four phases as one family: any of them at most as often as alpha allows.
    EXPECT_LE(same.any_phase, kAlpha + band(kAlpha)) << design.name;
  }
}

// Without the time, every invocation a unit of its own and none paired, as the comparison was:
// bursts are called different from themselves far more often than alpha.
TEST(ComparisonDesigns, CallBurstsDifferentWhenEachInvocationCountsAlone) {
  StatisticsCache tables(kAlpha);
  for (const std::size_t d : {3u, 4u}) {
    int different = 0;
    for (int c = 0; c < kPowerComparisons; ++c) {
      const Comparison comparison = compareOnce(kDesigns[d], 0, 600000 + c, tables, 0, 0);
      different += comparison.entries[1].figures[kWholeRun].significant.value_or(false);
    }
    const double share = static_cast<double>(different) / kPowerComparisons;
    std::printf("%-20s each invocation alone: whole run %.3f\n", kDesigns[d].name, share);
    RecordProperty(std::string(kDesigns[d].name) + " alone", std::to_string(share));
    EXPECT_GT(share, 4 * kAlpha) << kDesigns[d].name;
  }
}

TEST(ComparisonDesigns, GiveNoVerdictFromOneSittingASide) {
  StatisticsCache tables(kAlpha);
  for (const std::size_t d : {3u, 4u}) {
    const Shares shares = sharesOf(kDesigns[d], 0.5, 200000 + d, tables);
    // Even a machine 1.5 times faster is not called so from one burst against another: the
    // burst cannot tell it from the moment it was measured in.
    EXPECT_EQ(shares.verdicts, 0) << kDesigns[d].name;
    EXPECT_EQ(shares.test, VerdictTest::Sittings) << kDesigns[d].name;
  }
}

TEST(ComparisonDesigns, FindRealDifferences) {
  StatisticsCache tables(kAlpha);
  std::uint64_t seed = 300000;
  for (const Design& design : kDesigns) {
    for (const double difference : {0.05, 0.10, 0.20}) {
      const Shares found = sharesOf(design, difference, seed += 10000, tables, kPowerComparisons);
      std::printf("%-20s %2.0f %%: found %.3f\n", design.name, difference * 100, found.whole);
      RecordProperty(std::string(design.name) + " found " + std::to_string(difference),
                     std::to_string(found.whole));
    }
  }
  // Spread out, a fifth of the speed is found as surely as before the time counted.
  EXPECT_GE(sharesOf(kDesigns[0], 0.20, 400000, tables).whole, 0.90);
  EXPECT_EQ(sharesOf(kDesigns[0], 0.20, 400000, tables, 1).test, VerdictTest::Sittings);
  // Taken in turn a minute apart, the pairs take the shared drift out: 5 % is found in four of
  // five comparisons, where the sittings would find it in far fewer.
  const Shares in_turn = sharesOf(kDesigns[6], 0.05, 410000, tables);
  EXPECT_EQ(in_turn.test, VerdictTest::Paired);
  EXPECT_GE(in_turn.whole, 0.80);
  const Shares unpaired = sharesOf(kDesigns[8], 0.05, 410000, tables);
  EXPECT_EQ(unpaired.test, VerdictTest::Sittings);
  EXPECT_LT(unpaired.whole, in_turn.whole - 0.2);
}

TEST(ComparisonDesigns, FindTheDifferenceTheySayTheyCouldHaveFound) {
  StatisticsCache tables(kAlpha);
  std::uint64_t seed = 500000;
  for (const Design& design : kDesigns) {
    const std::optional<double> kept = promiseKept(design, seed += 1000000, tables);
    std::printf("%-20s promise kept in %s\n", design.name,
                kept ? std::to_string(*kept).c_str() : "(none stated)");
    if (!kept) continue;
    RecordProperty(std::string(design.name) + " promise kept", std::to_string(*kept));
    EXPECT_GE(*kept, 0.80) << design.name;
  }
}

}  // namespace
}  // namespace nopeustesti::testing
