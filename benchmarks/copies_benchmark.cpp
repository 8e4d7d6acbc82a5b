#include <benchmark/benchmark.h>

#include "measure/measure_copies.h"
#include "measure/processor_topology.h"

// One round of N copies of the whole run at once, in wall time: with N free processors it stays
// near one single run's time rather than growing to N of them, which shows the copies really run
// at the same time.

namespace nopeustesti {
namespace {

void BM_CopiesAtOnce(benchmark::State& state) {
  const int copies = static_cast<int>(state.range(0));
  for (auto _ : state) {
    bool cut_short = false;
    CopiesMeasurement measured = measureCopies(
        ".", copies, 0, 1, [](int, int) {}, [] { return false; }, &cut_short);
    benchmark::DoNotOptimize(measured);
  }
}

void copyCounts(benchmark::internal::Benchmark* benchmark) {
  const int all = static_cast<int>(allowedProcessors().size());
  for (int copies = 1; copies < all; copies *= 2) benchmark->Arg(copies);
  benchmark->Arg(all > 0 ? all : 1);
}

BENCHMARK(BM_CopiesAtOnce)->Apply(copyCounts)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace nopeustesti
