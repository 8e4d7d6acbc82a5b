// This machine compared with itself, from its own exports: 30 runs each, made about a minute
// apart from 18:10 to 18:59 UTC on 2027-01-02 under the descriptions A and B in turn (reduced to
// the keys the reader needs, times to four significant digits, in drift/). The level of an
// invocation drifts by several per cent over that hour while its runs agree within 2 %.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compare/comparison.h"
#include "compare/comparison_inputs.h"

namespace nopeustesti::testing {
namespace {

constexpr std::size_t kWholeRun = kPhaseCount;

struct Drift {
  std::vector<MeasurementExport> a, b;  // in the order they were made
};

Drift readDrift() {
  Drift drift;
  for (const std::string& file : comparisonFiles({NOPEUSTESTI_DRIFT_EXPORTS})) {
    MeasurementExport exported = readExport(file);
    (exported.description == "A" ? drift.a : drift.b).push_back(std::move(exported));
  }
  return drift;
}

// Every triple of A's invocations spread over the hour (the i-th, the i-th a third later and
// the i-th two thirds later) against every such triple of B's: the share called significant in
// each figure.
std::array<double, kFigureCount> sharesSignificant(const Drift& drift, CompareUnit unit) {
  const std::size_t stride = std::min(drift.a.size(), drift.b.size()) / 3;
  StatisticsCache tables(0.05);
  std::array<int, kFigureCount> significant{};
  int comparisons = 0;
  for (std::size_t i = 0; i < stride; ++i) {
    for (std::size_t j = 0; j < stride; ++j) {
      std::vector<MeasurementExport> exports;
      for (std::size_t k = 0; k < 3; ++k) exports.push_back(drift.a[i + k * stride]);
      for (std::size_t k = 0; k < 3; ++k) exports.push_back(drift.b[j + k * stride]);
      const Comparison comparison = compareExports(exports, {.unit = unit}, tables);
      EXPECT_EQ(comparison.entries.size(), 2u);
      for (std::size_t k = 0; k < kFigureCount; ++k) {
        significant[k] += comparison.entries[1].figures[k].significant.value_or(false);
      }
      ++comparisons;
    }
  }
  std::array<double, kFigureCount> shares{};
  for (std::size_t k = 0; k < kFigureCount; ++k) {
    shares[k] = static_cast<double>(significant[k]) / comparisons;
  }
  return shares;
}

TEST(ComparisonOfRealDrift, CallsThisMachineDifferentFromItselfRarely) {
  const Drift drift = readDrift();
  ASSERT_GE(drift.a.size(), 9u);
  ASSERT_GE(drift.b.size(), 9u);
  const std::array<double, kFigureCount> by_invocations =
      sharesSignificant(drift, CompareUnit::Invocations);
  const std::array<double, kFigureCount> by_runs = sharesSignificant(drift, CompareUnit::Runs);
  for (std::size_t k = 0; k < kFigureCount; ++k) {
    RecordProperty("by_invocations_" + std::to_string(k), std::to_string(by_invocations[k]));
    RecordProperty("by_runs_" + std::to_string(k), std::to_string(by_runs[k]));
    // The triples share invocations, so the shares are not binomial: a margin over alpha.
    EXPECT_LE(by_invocations[k], 0.10) << "figure " << k;
  }
  // The runs of one invocation taken for independent samples: the drift itself is called a
  // difference, far more often.
  EXPECT_GT(by_runs[kWholeRun], 3 * by_invocations[kWholeRun] + 0.1);
}

}  // namespace
}  // namespace nopeustesti::testing
