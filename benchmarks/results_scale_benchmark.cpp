// How the comparison table and the save grow with the size of the results file: every page and
// every save reads the file anew, so the time should grow linearly with the records read.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "results/comparison_table.h"
#include "results/save_result.h"
#include "run_data/program_state.h"

namespace nopeustesti {
namespace {

// Always has a key ready, so the waits after a page or a save end at once.
class KeyReadyPlatform : public Platform {
 public:
  bool show(const Framebuffer&, ShowWhen) override { return false; }
  std::string nextKey() override { return "x"; }
  void waitForInput() override {}
  bool quitRequested() const override { return false; }
  TimeOfDay timeOfDay() override { return {}; }
};

std::string directoryWithRecords(long records) {
  const std::string directory =
      (std::filesystem::temp_directory_path() / ("nopeustesti-scale-" + std::to_string(records)))
          .string();
  std::filesystem::create_directories(directory);
  const std::string path = directory + "/vekaro42.dat";
  if (!std::filesystem::exists(path)) {
    std::ofstream out(path, std::ios::binary);
    for (long n = 0; n < records; ++n) {
      const double total = 10 + n * 0.01;
      out << "Kone " << n << "\r\n 1.25 \r\n 2.5 \r\n .75 \r\n 3 \r\n " << total << " \r\n";
    }
    out << "\r\n";
  }
  return directory;
}

long long bytesReadSoFar() {
  std::ifstream io("/proc/self/io");
  std::string key;
  long long value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return 0;
}

// The table as it opens: the count of all records and the first page.
void BM_TableFirstPage(benchmark::State& state) {
  const std::string directory = directoryWithRecords(state.range(0));
  KeyReadyPlatform platform;
  ProgramState program(platform, directory);
  const long long before = bytesReadSoFar();
  for (auto _ : state) {
    showComparisonTable(program);
    drawTablePage(program);
    program.files.closeFile(1);  // as the scroll step after a page does
  }
  state.counters["bytes_read"] = benchmark::Counter(static_cast<double>(bytesReadSoFar() - before),
                                                    benchmark::Counter::kAvgIterations);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_TableFirstPage)
    ->RangeMultiplier(10)
    ->Range(1000, 1000000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// A redraw of the last page, which reads the whole file.
void BM_TableLastPage(benchmark::State& state) {
  const std::string directory = directoryWithRecords(state.range(0));
  KeyReadyPlatform platform;
  ProgramState program(platform, directory);
  showComparisonTable(program);
  drawTablePage(program);
  program.table.scrollOffset = program.table.recordCount - kTableRowsPerPage;
  const long long before = bytesReadSoFar();
  for (auto _ : state) drawTablePage(program);
  state.counters["bytes_read"] = benchmark::Counter(static_cast<double>(bytesReadSoFar() - before),
                                                    benchmark::Counter::kAvgIterations);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_TableLastPage)
    ->RangeMultiplier(10)
    ->Range(1000, 1000000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// A save of a result that goes last, so that the scan for its place reads every record. The
// file is put back between saves.
void BM_SaveResult(benchmark::State& state) {
  const std::string directory = directoryWithRecords(state.range(0));
  const std::string original = directory + "/original.dat";
  const std::string results = directory + "/vekaro42.dat";
  if (!std::filesystem::exists(original)) std::filesystem::copy_file(results, original);
  KeyReadyPlatform platform;
  ProgramState program(platform, directory);
  program.description = "Uusi kone";
  program.times = {1, 1, 1, 1, 1e6f};
  long long bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::copy_file(original, results,
                               std::filesystem::copy_options::overwrite_existing);
    const long long before = bytesReadSoFar();
    state.ResumeTiming();
    saveResult(program);
    state.PauseTiming();
    bytes += bytesReadSoFar() - before;
    state.ResumeTiming();
  }
  std::filesystem::copy_file(original, results, std::filesystem::copy_options::overwrite_existing);
  state.counters["bytes_read"] =
      benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SaveResult)
    ->RangeMultiplier(10)
    ->Range(1000, 1000000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
}  // namespace nopeustesti
