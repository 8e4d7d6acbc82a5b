// This machine compared with itself from its own measurements, in the designs users measure in:
// invocations spread over the hour, random ones, bursts side by side and far apart, sittings of
// bursts, and two descriptions taken in turn. Two sets of real data: drift/*.json (one
// invocation an export, A and B in turn a minute apart, 2027-01-02) and drift/bursts-*.csv (a
// burst of four invocations every 30 s, A and B in turn, 2027-01-03, each invocation's medians).
// The subsets overlap, so the shares are not binomial: each stays at most 8 %.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compare/comparison.h"
#include "compare/comparison_inputs.h"
#include "compare/sittings.h"

namespace nopeustesti::testing {
namespace {

constexpr std::size_t kWholeRun = kPhaseCount;
constexpr double kMostShare = 0.08;

struct Invocation {
  std::string timestamp;
  std::size_t burst = 0;  // the export it was made in
  std::array<double, kFigureCount> medians_ms{};
};

struct RealDrift {
  std::vector<Invocation> a, b;  // in the order they were made
};

// One invocation as an export of its own, B's slowed by slowdown.
MeasurementExport exportOf(const Invocation& invocation, const std::string& description,
                           double slowdown) {
  MeasurementExport exported;
  exported.path = description + "-" + invocation.timestamp + ".json";
  exported.description = description;
  exported.host = "vm";
  exported.version = "1.1.0";
  exported.build_type = "RelWithDebInfo";
  exported.timestamp = invocation.timestamp;
  std::array<double, kFigureCount> medians = invocation.medians_ms;
  for (double& median : medians) median *= slowdown;
  for (std::size_t k = 0; k < kFigureCount; ++k) exported.samples_ms[k] = {medians[k]};
  exported.invocation_medians_ms.push_back(medians);
  exported.invocation_timestamps.push_back(invocation.timestamp);
  return exported;
}

RealDrift readExports() {
  RealDrift drift;
  for (const std::string& file : comparisonFiles({NOPEUSTESTI_DRIFT_EXPORTS})) {
    const MeasurementExport exported = readExport(file);
    Invocation invocation;
    invocation.timestamp = exported.timestamp.value();
    invocation.medians_ms = exported.invocation_medians_ms.front();
    (exported.description == "A" ? drift.a : drift.b).push_back(invocation);
  }
  return drift;
}

RealDrift readBursts() {
  RealDrift drift;
  std::ifstream in(std::string(NOPEUSTESTI_DRIFT_EXPORTS) + "/bursts-20270103.csv");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#' || line.rfind("description", 0) == 0) continue;
    std::stringstream fields(line);
    std::string description, index;
    Invocation invocation;
    std::getline(fields, description, ',');
    std::getline(fields, invocation.timestamp, ',');
    std::string burst;
    std::getline(fields, burst, ',');
    invocation.burst = std::stoul(burst);
    std::getline(fields, index, ',');
    for (double& median : invocation.medians_ms) {
      std::string value;
      std::getline(fields, value, ',');
      median = std::stod(value);
    }
    (description == "A" ? drift.a : drift.b).push_back(invocation);
  }
  return drift;
}

// The invocations that one comparison takes of each side, by their places.
struct Subset {
  std::vector<std::size_t> a, b;
};

// The bursts of a side, each the places of its invocations.
std::vector<std::vector<std::size_t>> burstsOf(const std::vector<Invocation>& side) {
  std::vector<std::vector<std::size_t>> bursts;
  for (std::size_t i = 0; i < side.size(); ++i) {
    if (i == 0 || side[i].burst != side[i - 1].burst) bursts.emplace_back();
    bursts.back().push_back(i);
  }
  return bursts;
}

// The first invocation of each burst.
std::vector<std::size_t> firsts(const std::vector<std::vector<std::size_t>>& bursts) {
  std::vector<std::size_t> places;
  for (const auto& burst : bursts) places.push_back(burst.front());
  return places;
}

struct RealDesign {
  std::string name;
  std::vector<Subset> subsets;
};

// The designs the burst data allows: a burst of each side every minute.
std::vector<RealDesign> burstDesigns(const RealDrift& drift) {
  const auto a_bursts = burstsOf(drift.a);
  const auto b_bursts = burstsOf(drift.b);
  const std::vector<std::size_t> a_first = firsts(a_bursts);
  const std::vector<std::size_t> b_first = firsts(b_bursts);
  const std::size_t minutes = std::min(a_bursts.size(), b_bursts.size());
  std::vector<RealDesign> designs;
  // 4 and 4 single invocations a quarter of an hour apart, B's from any start of its own.
  RealDesign spread{"spread, 4 and 4 a quarter of an hour apart", {}};
  for (std::size_t i = 0; i + 45 < minutes; ++i) {
    for (std::size_t j = 0; j + 45 < minutes; ++j) {
      Subset subset;
      for (std::size_t k = 0; k < 4; ++k) {
        subset.a.push_back(a_first[i + 15 * k]);
        subset.b.push_back(b_first[j + 15 * k]);
      }
      spread.subsets.push_back(subset);
    }
  }
  designs.push_back(spread);
  RealDesign random{"random, 5 and 5 single invocations", {}};
  std::mt19937_64 shuffler(34);
  for (int c = 0; c < 1000; ++c) {
    std::vector<std::size_t> a = a_first, b = b_first;
    std::shuffle(a.begin(), a.end(), shuffler);
    std::shuffle(b.begin(), b.end(), shuffler);
    random.subsets.push_back({{a.begin(), a.begin() + 5}, {b.begin(), b.begin() + 5}});
  }
  designs.push_back(random);
  RealDesign adjacent{"adjacent bursts of 4", {}};
  RealDesign far{"bursts of 4 half an hour apart", {}};
  for (std::size_t i = 0; i < minutes; ++i) {
    adjacent.subsets.push_back({a_bursts[i], b_bursts[i]});
    if (i + 30 < minutes) far.subsets.push_back({a_bursts[i], b_bursts[i + 30]});
  }
  designs.push_back(adjacent);
  designs.push_back(far);
  // A's bursts a quarter of an hour apart, B's 7 minutes after each.
  RealDesign sittings{"3 and 3 bursts of 4, a quarter of an hour apart", {}};
  for (std::size_t i = 0; i + 37 < minutes; ++i) {
    Subset subset;
    for (std::size_t k = 0; k < 3; ++k) {
      const auto& a = a_bursts[i + 15 * k];
      const auto& b = b_bursts[i + 7 + 15 * k];
      subset.a.insert(subset.a.end(), a.begin(), a.end());
      subset.b.insert(subset.b.end(), b.begin(), b.end());
    }
    sittings.subsets.push_back(subset);
  }
  designs.push_back(sittings);
  // 8 of the hour's pairs (A's burst, then B's 30 s later), at random, each by its first.
  RealDesign in_turn{"8 and 8 in turn, 30 s apart", {}};
  for (int c = 0; c < 1000; ++c) {
    std::vector<std::size_t> pairs(minutes);
    for (std::size_t i = 0; i < minutes; ++i) pairs[i] = i;
    std::shuffle(pairs.begin(), pairs.end(), shuffler);
    pairs.resize(8);
    std::sort(pairs.begin(), pairs.end());
    Subset subset;
    for (const std::size_t i : pairs) {
      subset.a.push_back(a_first[i]);
      subset.b.push_back(b_first[i]);
    }
    in_turn.subsets.push_back(subset);
  }
  designs.push_back(in_turn);
  return designs;
}

// The designs of the exports of 2027-01-02: A and B in turn, a minute apart.
std::vector<RealDesign> exportDesigns(const RealDrift& drift) {
  const std::size_t count = std::min(drift.a.size(), drift.b.size());
  std::vector<std::size_t> all(count);
  for (std::size_t i = 0; i < count; ++i) all[i] = i;
  std::vector<RealDesign> designs;
  RealDesign triples{"spread triples, 16 minutes apart", {}};
  const std::size_t stride = count / 3;
  for (std::size_t i = 0; i < stride; ++i) {
    for (std::size_t j = 0; j < stride; ++j) {
      triples.subsets.push_back({{i, i + stride, i + 2 * stride}, {j, j + stride, j + 2 * stride}});
    }
  }
  designs.push_back(triples);
  RealDesign random{"random, 5 and 5", {}};
  std::mt19937_64 shuffler(35);
  for (int c = 0; c < 1000; ++c) {
    std::vector<std::size_t> a = all, b = all;
    std::shuffle(a.begin(), a.end(), shuffler);
    std::shuffle(b.begin(), b.end(), shuffler);
    random.subsets.push_back({{a.begin(), a.begin() + 5}, {b.begin(), b.begin() + 5}});
  }
  designs.push_back(random);
  // 8 of the hour's pairs (A, then B a minute later), at random: the pairs' own order.
  RealDesign in_turn{"8 and 8 in turn, a minute apart", {}};
  for (int c = 0; c < 1000; ++c) {
    std::vector<std::size_t> pairs = all;
    std::shuffle(pairs.begin(), pairs.end(), shuffler);
    pairs.resize(8);
    std::sort(pairs.begin(), pairs.end());
    in_turn.subsets.push_back({pairs, pairs});
  }
  designs.push_back(in_turn);
  return designs;
}

Comparison compareSubset(const RealDrift& drift, const Subset& subset, double slowdown,
                         StatisticsCache& tables, const ComparisonSettings& settings = {}) {
  std::vector<MeasurementExport> exports;
  for (const std::size_t i : subset.a) exports.push_back(exportOf(drift.a[i], "A", 1));
  for (const std::size_t i : subset.b) exports.push_back(exportOf(drift.b[i], "B", slowdown));
  return compareExports(exports, settings, tables);
}

struct RealShares {
  double whole = 0, any_phase = 0, verdicts = 0, paired = 0;
  std::array<double, 3> found{};  // 5, 10 and 20 % slower, among verdicts
  std::optional<double> promise_kept;
};

RealShares sharesOf(const RealDrift& drift, const RealDesign& design, StatisticsCache& tables) {
  RealShares shares;
  int stated = 0, kept = 0;
  for (const Subset& subset : design.subsets) {
    const Comparison comparison = compareSubset(drift, subset, 1, tables);
    const ComparisonEntry& b = comparison.entries.at(1);
    const FigureComparison& whole = b.figures[kWholeRun];
    shares.whole += whole.significant.value_or(false);
    shares.verdicts += whole.p_value.has_value();
    shares.paired += b.test == VerdictTest::Paired;
    bool any = false;
    for (std::size_t k = 0; k < kPhaseCount; ++k) any |= b.figures[k].significant.value_or(false);
    shares.any_phase += any;
    if (!whole.p_value) continue;
    constexpr double kDifferences[] = {0.05, 0.10, 0.20};
    for (std::size_t d = 0; d < 3; ++d) {
      const Comparison slower = compareSubset(drift, subset, 1 + kDifferences[d], tables);
      shares.found[d] += slower.entries[1].figures[kWholeRun].significant.value_or(false);
    }
    if (whole.detectable_difference_pct) {
      ++stated;
      const double stated_slowdown = 1 + *whole.detectable_difference_pct / 100;
      const Comparison slower = compareSubset(drift, subset, stated_slowdown, tables);
      kept += slower.entries[1].figures[kWholeRun].significant.value_or(false);
    }
  }
  const double count = static_cast<double>(design.subsets.size());
  for (double& found : shares.found) found /= std::max(shares.verdicts, 1.0);
  shares.whole /= count;
  shares.any_phase /= count;
  shares.verdicts /= count;
  shares.paired /= count;
  if (stated > 0) shares.promise_kept = static_cast<double>(kept) / stated;
  return shares;
}

void checkDesigns(const RealDrift& drift, const std::vector<RealDesign>& designs) {
  StatisticsCache tables(0.05);
  for (const RealDesign& design : designs) {
    ASSERT_FALSE(design.subsets.empty()) << design.name;
    const RealShares shares = sharesOf(drift, design, tables);
    std::printf(
        "%-45s %4zu: different %.3f (any phase %.3f), verdicts %.2f, paired %.2f; found 5 %% "
        "%.2f, 10 %% %.2f, 20 %% %.2f; promise kept %s\n",
        design.name.c_str(), design.subsets.size(), shares.whole, shares.any_phase, shares.verdicts,
        shares.paired, shares.found[0], shares.found[1], shares.found[2],
        shares.promise_kept ? std::to_string(*shares.promise_kept).c_str() : "-");
    ::testing::Test::RecordProperty(design.name, std::to_string(shares.whole));
    EXPECT_LE(shares.whole, kMostShare) << design.name;
    EXPECT_LE(shares.any_phase, kMostShare) << design.name;
    if (shares.promise_kept) {
      EXPECT_GE(*shares.promise_kept, 0.80) << design.name;
    }
  }
}

TEST(ComparisonOfRealDriftByDesign, CallsThisMachineDifferentFromItselfRarelyInBursts) {
  const RealDrift drift = readBursts();
  ASSERT_GE(drift.a.size(), 40u);
  const std::vector<RealDesign> designs = burstDesigns(drift);
  checkDesigns(drift, designs);
}

TEST(ComparisonOfRealDriftByDesign, CallsThisMachineDifferentFromItselfRarelyInSpreadExports) {
  const RealDrift drift = readExports();
  ASSERT_GE(drift.a.size(), 24u);
  checkDesigns(drift, exportDesigns(drift));
}

// Each invocation a unit of its own and none paired, as the comparison was: this machine's
// bursts were called different from themselves far more often than alpha.
TEST(ComparisonOfRealDriftByDesign, CalledBurstsDifferentWhenEachInvocationCountedAlone) {
  const RealDrift drift = readBursts();
  StatisticsCache tables(0.05);
  const std::vector<RealDesign> designs = burstDesigns(drift);
  for (const std::size_t d : {2u, 3u}) {
    int different = 0;
    for (const Subset& subset : designs[d].subsets) {
      const Comparison comparison =
          compareSubset(drift, subset, 1, tables, {.sitting_seconds = 0, .pair_seconds = 0});
      different += comparison.entries[1].figures[kWholeRun].significant.value_or(false);
    }
    const double share = static_cast<double>(different) / designs[d].subsets.size();
    std::printf("%-45s each invocation alone: different %.3f\n", designs[d].name.c_str(), share);
    EXPECT_GT(share, 2 * kMostShare) << designs[d].name;
  }
}

TEST(ComparisonOfRealDriftByDesign, GivesNoVerdictFromABurstAgainstABurst) {
  const RealDrift drift = readBursts();
  StatisticsCache tables(0.05);
  const auto a = burstsOf(drift.a);
  const auto b = burstsOf(drift.b);
  // Even twice as slow: one burst cannot tell the machine from its moment.
  const Comparison comparison = compareSubset(drift, {a.front(), b.back()}, 2, tables);
  EXPECT_EQ(comparison.entries[1].test, VerdictTest::Sittings);
  EXPECT_EQ(comparison.entries[1].sittings, 1u);
  EXPECT_EQ(comparison.entries[1].figures[kWholeRun].p_value, std::nullopt);
}

}  // namespace
}  // namespace nopeustesti::testing
