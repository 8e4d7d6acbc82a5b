// What the promise of a comparison costs: the detectable difference and the invocations that
// 5 % and 10 % need, for an entry whose spread the tables have not met yet. Cold: a fresh set of
// tables, as the first entry of a comparison finds them. Warm: the tables kept, each entry a
// spread of its own, as in a fleet of machines that each spread differently.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "compare/invocation_test.h"

namespace nopeustesti {
namespace {

std::vector<double> spreadsOf(std::size_t count) {
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> spread(0.01, 0.15);
  std::vector<double> spreads(count);
  for (double& one : spreads) one = spread(random);
  return spreads;
}

void promise(DetectableDifferences& detectable, double spread, std::size_t n) {
  benchmark::DoNotOptimize(detectable.detectablePct(spread, n, n));
  benchmark::DoNotOptimize(detectable.invocationsFor(5, spread));
  benchmark::DoNotOptimize(detectable.invocationsFor(10, spread));
}

void PromiseCold(benchmark::State& state) {
  const std::vector<double> spreads = spreadsOf(64);
  std::size_t next = 0;
  for (auto _ : state) {
    DetectableDifferences detectable(0.05);
    promise(detectable, spreads[next++ % spreads.size()], 4);
  }
}
BENCHMARK(PromiseCold)->Unit(benchmark::kMillisecond);

void PromiseWarm(benchmark::State& state) {
  const std::vector<double> spreads = spreadsOf(1 << 16);
  DetectableDifferences detectable(0.05);
  std::size_t next = 0;
  for (auto _ : state) promise(detectable, spreads[next++ % spreads.size()], 4);
}
BENCHMARK(PromiseWarm)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace nopeustesti
