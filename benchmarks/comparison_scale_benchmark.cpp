// How the comparison grows with a fleet: entries of several invocations, up to 1,000 runs each,
// by invocations (the default) and by runs, whose exact U test keeps its null distribution per
// pair of sizes (50 and 51 runs, either side of the exact test's limit).
// Memory: /usr/bin/time -v build/nopeustesti_benchmarks
//   --benchmark_filter='CompareFleet/10000/' against the samples held (docs/measurements.md).
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "compare/comparison.h"
#include "report/statistics.h"

namespace nopeustesti {
namespace {

constexpr int kInvocationsPerEntry = 4;

// A fleet of alike machines: each entry kInvocationsPerEntry exports of runs_per_invocation
// runs, every vector of its exact size as the reader makes them.
std::vector<MeasurementExport> fleetOf(int entries, int runs_per_invocation) {
  std::mt19937_64 random(7);
  std::normal_distribution<double> normal;
  std::vector<MeasurementExport> fleet;
  fleet.reserve(static_cast<std::size_t>(entries) * kInvocationsPerEntry);
  constexpr double kShares[kPhaseCount] = {0.90, 0.05, 0.03, 0.02};
  for (int e = 0; e < entries; ++e) {
    for (int i = 0; i < kInvocationsPerEntry; ++i) {
      MeasurementExport& exported = fleet.emplace_back();
      exported.path = "kone" + std::to_string(e) + "-" + std::to_string(i) + ".json";
      exported.host = "kone" + std::to_string(e);
      exported.version = "1.1.0";
      exported.build_type = "Release";
      const double level = std::log(100.0) + 0.05 * normal(random);
      for (auto& samples : exported.samples_ms) {
        samples.reserve(static_cast<std::size_t>(runs_per_invocation));
      }
      for (int run = 0; run < runs_per_invocation; ++run) {
        const double whole_ms = std::exp(level + 0.01 * normal(random));
        for (std::size_t k = 0; k < kPhaseCount; ++k) {
          exported.samples_ms[k].push_back(whole_ms * kShares[k]);
        }
        exported.samples_ms[kPhaseCount].push_back(whole_ms);
      }
      std::array<double, kFigureCount> medians{};
      for (std::size_t k = 0; k < kFigureCount; ++k) medians[k] = median(exported.samples_ms[k]);
      exported.invocation_medians_ms.push_back(medians);
    }
  }
  return fleet;
}

void compareFleet(benchmark::State& state, CompareUnit unit) {
  const int entries = static_cast<int>(state.range(0));
  const int runs_per_entry = static_cast<int>(state.range(1));
  const std::vector<MeasurementExport> fleet =
      fleetOf(entries, runs_per_entry / kInvocationsPerEntry);
  for (auto _ : state) {
    const Comparison comparison = compareExports(fleet, {.unit = unit});
    benchmark::DoNotOptimize(comparison.entries.front());
  }
  state.counters["samples"] = static_cast<double>(entries) * runs_per_entry * kFigureCount;
}

void CompareFleet(benchmark::State& state) {
  compareFleet(state, CompareUnit::Invocations);
}
BENCHMARK(CompareFleet)
    ->Args({100, 1000})
    ->Args({1000, 1000})
    ->Args({10000, 1000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void CompareFleetByRuns(benchmark::State& state) {
  compareFleet(state, CompareUnit::Runs);
}
// Alike machines with their runs together either side of the exact test's limit of 50 (48 and
// 52 runs, 12 and 13 an invocation), and with 1,000, by the normal approximation.
BENCHMARK(CompareFleetByRuns)
    ->Args({1000, 48})
    ->Args({1000, 52})
    ->Args({1000, 1000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
}  // namespace nopeustesti
