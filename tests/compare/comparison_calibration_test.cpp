// The comparison by invocations is calibrated: seeded simulations of a model of this machine,
// whose invocations settle at levels 5 % apart (log-normal, from one process to the next) with
// runs 1 % apart within each. A machine compared with itself is called different about as
// often as alpha allows, a true difference is found as often as the t-test's power says, and
// the difference it says it could have found is the model's.
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compare/comparison.h"
#include "compare/t_distribution.h"
#include "report/statistics.h"

namespace nopeustesti::testing {
namespace {

constexpr double kBetweenInvocations = 0.05;  // the standard deviation of the log levels
constexpr double kWithinInvocation = 0.01;    // of the log times of the runs around them
constexpr int kRunsPerInvocation = 10;
constexpr int kComparisons = 1000;
constexpr double kAlpha = 0.05;
constexpr std::size_t kWholeRun = kPhaseCount;

// The spread of an invocation's median: its level's, and the median's own of its runs
// (pi / 2 times the runs' variance over their count, for a normal sample).
const double kMedianSpread =
    std::sqrt(kBetweenInvocations * kBetweenInvocations +
              M_PI / 2 * kWithinInvocation * kWithinInvocation / kRunsPerInvocation);

class Model {
 public:
  explicit Model(std::uint64_t seed) : random_(seed) {}

  // One invocation of a machine whose typical whole run takes level_ms.
  MeasurementExport invocation(const std::string& description, double level_ms) {
    MeasurementExport exported;
    exported.path = description + ".json";
    exported.description = description;
    exported.host = "malli";
    exported.version = "1.1.0";
    exported.build_type = "Release";
    const double level = std::log(level_ms) + kBetweenInvocations * normal_(random_);
    constexpr double kShares[kPhaseCount] = {0.90, 0.05, 0.03, 0.02};
    std::array<double, kFigureCount> medians{};
    for (int run = 0; run < kRunsPerInvocation; ++run) {
      const double whole_ms = std::exp(level + kWithinInvocation * normal_(random_));
      for (std::size_t k = 0; k < kPhaseCount; ++k) {
        exported.samples_ms[k].push_back(whole_ms * kShares[k]);
      }
      exported.samples_ms[kWholeRun].push_back(whole_ms);
    }
    for (std::size_t k = 0; k < kFigureCount; ++k) medians[k] = median(exported.samples_ms[k]);
    exported.invocation_medians_ms.push_back(medians);
    return exported;
  }

 private:
  std::mt19937_64 random_;
  std::normal_distribution<double> normal_;
};

struct Outcome {
  double share_significant = 0;
  std::vector<double> detectable_pct;  // of every comparison
};

// kComparisons comparisons of n invocations of A against n of B, B faster by difference.
Outcome simulate(std::size_t n, double difference, std::uint64_t seed) {
  Model model(seed);
  StatisticsCache tables(kAlpha);
  Outcome outcome;
  int significant = 0;
  for (int c = 0; c < kComparisons; ++c) {
    std::vector<MeasurementExport> exports;
    for (std::size_t i = 0; i < n; ++i) exports.push_back(model.invocation("A", 100));
    for (std::size_t i = 0; i < n; ++i) {
      exports.push_back(model.invocation("B", 100 / (1 + difference)));
    }
    const Comparison comparison = compareExports(exports, {.alpha = kAlpha}, tables);
    const FigureComparison& whole = comparison.entries[1].figures[kWholeRun];
    significant += whole.significant.value();
    outcome.detectable_pct.push_back(whole.detectable_difference_pct.value());
  }
  outcome.share_significant = static_cast<double>(significant) / kComparisons;
  return outcome;
}

// Welch's test's power for n invocations a side at the model's spread.
double modelPower(std::size_t n, double difference) {
  const double noncentrality = std::log1p(difference) / (kMedianSpread * std::sqrt(2.0 / n));
  return welchTPower(noncentrality, n, n, kAlpha);
}

// Three standard deviations of a share of kComparisons around p.
double band(double p) {
  return 3 * std::sqrt(p * (1 - p) / kComparisons);
}

TEST(ComparisonCalibration, CallsAMachineDifferentFromItselfAsOftenAsAlphaSays) {
  for (const std::size_t n : {2u, 3u, 5u}) {
    const double share = simulate(n, 0, 1000 + n).share_significant;
    RecordProperty("same_machine_share_" + std::to_string(n), std::to_string(share));
    EXPECT_LE(share, kAlpha + band(kAlpha)) << n << " and " << n;
    // Welch's degrees of freedom fall short of Student's, the more so the fewer invocations:
    // it errs to the safe side, by as much as its own power without a difference says.
    const double size = welchTPower(0, n, n, kAlpha);
    EXPECT_LT(size, kAlpha + 1e-3);
    EXPECT_NEAR(share, size, band(size)) << n << " and " << n;
  }
}

TEST(ComparisonCalibration, FindsTrueDifferencesAsOftenAsTheTTestsPower) {
  for (const std::size_t n : {3u, 5u}) {
    for (const double difference : {0.05, 0.10, 0.20}) {
      const double share = simulate(n, difference, 2000 + n).share_significant;
      const double power = modelPower(n, difference);
      RecordProperty("power_" + std::to_string(n) + "_" + std::to_string(difference),
                     std::to_string(share));
      EXPECT_NEAR(share, power, band(power) + 0.03) << n << " and " << n << ", " << difference;
    }
  }
}

TEST(ComparisonCalibration, TellsTheDifferenceTheModelCouldHaveFound) {
  DetectableDifferences detectable(kAlpha);
  for (const std::size_t n : {3u, 5u}) {
    const Outcome outcome = simulate(n, 0, 3000 + n);
    // The detectable difference grows with the spread the invocations show, on the log scale
    // in proportion, and the promise takes the upper 80 % bound of that spread, from its
    // 2 (n - 1) degrees of freedom: recover each comparison's spread, whose mean square is the
    // model's.
    const double bound = detectable.promisedSpread(1, 2.0 * (n - 1));
    const double model_pct = detectable.detectablePct(kMedianSpread, n, n);
    double squares = 0;
    for (const double pct : outcome.detectable_pct) {
      const double spread =
          kMedianSpread * std::log1p(pct / 100) / std::log1p(model_pct / 100) / bound;
      squares += spread * spread;
    }
    const double rms_spread = std::sqrt(squares / kComparisons);
    EXPECT_NEAR(rms_spread / kMedianSpread, 1, 0.05) << n;
  }
}

}  // namespace
}  // namespace nopeustesti::testing
