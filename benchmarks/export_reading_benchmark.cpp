// The comparison's reader on files: fleets of synthetic exports in the measuring mode's own
// layout, written once into a temporary folder, each file read and checked as --compare reads
// it, beside reading the same bytes alone (what `cat` costs), and the whole comparison of them
// as --compare --json makes it. Schema 1 of 1,000 samples a
// figure, and schema 2 of 3 invocations of 50 samples. The command line's own figures against
// `cat` and Python's json.load of the same fleets: benchmarks/export_fleet.py and
// docs/measurements.md.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "report/export_reader.h"

#include "compare/comparison.h"
#include "compare/comparison_reports.h"
#include "compare/gathered_entries.h"

namespace nopeustesti {
namespace {

// The shares add up to 1, so the four phases of a run sum to its whole: a run of 100 ms gives
// phases of 90, 5, 3 and 2 ms.
constexpr double kShares[kPhaseCount] = {0.90, 0.05, 0.03, 0.02};

// Always six decimals, so 100 becomes "100.000000". The buffer has room for 24 characters before
// the point; snprintf would cut off anything longer.
std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", value);
  return text;
}

// The comma goes before every value but the first, so no trailing comma is left for a JSON parser
// to reject, and an empty list gives "[]". {1.5, 2} becomes "[1.500000, 2.000000]".
std::string listOf(const std::vector<double>& values) {
  std::string text = "[";
  for (std::size_t i = 0; i < values.size(); ++i) text += (i ? ", " : "") + number(values[i]);
  return text + "]";
}

using Figures = std::array<std::vector<double>, kFigureCount>;

// Draws count runs spread by about 1 % around level: a normal draw of 1 turns 100 into 100 *
// exp(0.01), about 101.005. The generator comes by reference, so each call carries on the sequence
// and no two invocations repeat the same runs. Position i in every list belongs to the same run,
// and the list at kPhaseCount, after the phases, holds the whole run.
Figures runsOf(std::mt19937_64& random, double level, int count) {
  std::normal_distribution<double> normal;
  Figures figures;
  for (int run = 0; run < count; ++run) {
    const double whole = level * std::exp(0.01 * normal(random));
    for (std::size_t k = 0; k < kPhaseCount; ++k) figures[k].push_back(whole * kShares[k]);
    figures[kPhaseCount].push_back(whole);
  }
  return figures;
}

// Gives the fields of a figure without the braces, so that the caller can put its own fields
// before them in the same object. Only the median field and the list depend on the samples. The
// median field takes the element at the middle index of the list as drawn, so there must be at
// least one sample.
std::string figureText(const std::vector<double>& samples) {
  return "\"median_ms\": " + number(samples[samples.size() / 2]) +
         ", \"min_ms\": 1.000000, \"max_ms\": 2.000000, \"mean_ms\": 1.500000, \"stddev_ms\": "
         "0.100000, \"ci_low_ms\": 1.000000, \"ci_high_ms\": 2.000000, \"spread_pct\": 1.000, "
         "\"samples_ms\": " +
         listOf(samples);
}

// One JSON object, used both at the top level of an export and inside each of its invocations, so
// all contexts in a fleet are equal.
const char* const kContext =
    "{\"processor\": \"Testisuoritin 3000\", \"processors\": 16, \"allowed_processors\": 16, "
    "\"frequency_mhz\": 2596, \"governor\": null, \"kernel\": \"Linux 6.1.0\", "
    "\"load_average\": 0.50, \"build_type\": \"Release\", \"optimised\": true, "
    "\"duration_s\": 1.234}";

// An export as --measure --export-json writes it, of one invocation or (schema 2) several.
std::string exportText(int index, int invocations, int samples, std::mt19937_64& random) {
  // The level depends on the file's index, from 100 to 106 ms: file 9 gets 100 + 9 % 7 = 102. The
  // parts are kept separate because schema 2 writes them out again one by one.
  std::vector<Figures> parts;
  for (int i = 0; i < invocations; ++i) parts.push_back(runsOf(random, 100 + index % 7, samples));
  // The parts joined in invocation order, figure by figure: 3 invocations of 50 samples give lists
  // of 150, and that length is also what the "runs" field states.
  Figures all;
  for (const Figures& part : parts) {
    for (std::size_t k = 0; k < kFigureCount; ++k) {
      all[k].insert(all[k].end(), part[k].begin(), part[k].end());
    }
  }
  std::string text = "{\n  \"schema_version\": " + std::to_string(invocations > 1 ? 2 : 1) +
                     ",\n  \"version\": \"1.1.0\",\n  \"timestamp\": \"2026-12-01T10:00:00Z\",\n"
                     "  \"host\": \"kone" +
                     std::to_string(index) + "\",\n  \"description\": null,\n  \"runs\": " +
                     std::to_string(all[kPhaseCount].size()) +
                     ",\n  \"warmup_runs\": 1,\n  \"warmup_total_ms\": [110.000000],\n"
                     "  \"context\": " +
                     kContext + ",\n  \"phases\": [\n";
  // Phases are numbered from 1 in the file but from 0 in the arrays. The last one closes without a
  // comma, as JSON requires.
  for (std::size_t k = 0; k < kPhaseCount; ++k) {
    text += "    {\"phase\": " + std::to_string(k + 1) + ", \"name\": \"Phase\", " +
            figureText(all[k]) + (k + 1 < kPhaseCount ? "},\n" : "}\n");
  }
  text += "  ],\n  \"total\": {\"name\": \"Whole run\", " + figureText(all[kPhaseCount]) + "},\n";
  // Schema 2 holds each sample twice: joined in the phases and total above, and here under its own
  // invocation. That makes the file about twice as long as its number of runs suggests.
  if (invocations > 1) {
    text += "  \"invocations\": [\n";
    for (int i = 0; i < invocations; ++i) {
      text += "    {\"pid\": " + std::to_string(4100 + i) +
              ", \"timestamp\": \"2026-12-01T10:00:00Z\", \"context\": " + kContext +
              ", \"runs\": " + std::to_string(samples) + ", \"phases\": [";
      for (std::size_t k = 0; k < kPhaseCount; ++k) {
        text += std::string(k ? ", " : "") + "{\"phase\": " + std::to_string(k + 1) +
                ", \"samples_ms\": " + listOf(parts[i][k]) + "}";
      }
      text += "], \"total\": {\"samples_ms\": " + listOf(parts[i][kPhaseCount]) + "}}" +
              (i + 1 < invocations ? ",\n" : "\n");
    }
    text += "  ],\n";
  }
  return text +
         "  \"classic\": {\"phase1\": 0.09, \"phase2\": 0, \"phase3\": 0, \"phase4\": 0, "
         "\"total\": 0.1},\n  \"warnings\": [],\n  \"cut_short\": false\n}\n";
}

// A fleet written once, removed when the program ends.
class Fleet {
 public:
  // The process id and the fleet's name are both in the folder's name, so two fleets of one
  // program, or two programs at once, don't write over each other's files.
  Fleet(const std::string& name, int files, int invocations, int samples) {
    folder_ = std::filesystem::temp_directory_path() /
              ("nopeustesti-fleet-" + std::to_string(::getpid()) + "-" + name);
    std::filesystem::create_directories(folder_);
    // A fixed seed, so every run of the program writes the same samples and times the same bytes.
    std::mt19937_64 random(7);
    for (int i = 0; i < files; ++i) {
      const std::string path = (folder_ / ("kone" + std::to_string(i) + ".json")).string();
      const std::string text = exportText(i, invocations, samples, random);
      std::FILE* file = std::fopen(path.c_str(), "w");
      std::fwrite(text.data(), 1, text.size(), file);
      std::fclose(file);
      paths_.push_back(path);
      bytes_ += text.size();
    }
  }
  // Owns the folder with everything in it; the paths given out by paths() lead nowhere afterwards.
  ~Fleet() { std::filesystem::remove_all(folder_); }
  const std::vector<std::string>& paths() const { return paths_; }
  std::size_t bytes() const { return bytes_; }

 private:
  std::filesystem::path folder_;
  std::vector<std::string> paths_;
  std::size_t bytes_ = 0;
};

// Written at the first call, so a filter that leaves these benchmarks out also spares the writing.
// The callers fetch it as an argument, before the timed loop starts. It holds 100 files of 1,000
// runs.
const Fleet& schemaOneFleet() {
  static const Fleet fleet("schema1", 100, 1, 1000);
  return fleet;
}

// Many small files instead of a few large ones: 1,000 files of 3 * 50 = 150 runs each, which gives
// opening and closing a larger part in the time.
const Fleet& schemaTwoFleet() {
  static const Fleet fleet("schema2", 1000, 3, 50);
  return fleet;
}

// One iteration reads the whole fleet. Each result is destroyed before the next file, so freeing
// it is timed too.
void readExports(benchmark::State& state, const Fleet& fleet) {
  for (auto _ : state) {
    for (const std::string& path : fleet.paths()) benchmark::DoNotOptimize(readExport(path));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fleet.bytes()));
}

// The bytes alone, read as the reader reads them: what no reader can go below.
void readBytes(benchmark::State& state, const Fleet& fleet) {
  // 1 MiB, allocated once outside the timed loop; a longer file takes several reads, each over the
  // last one's bytes.
  std::vector<char> buffer(1 << 20);
  for (auto _ : state) {
    for (const std::string& path : fleet.paths()) {
      const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      // Ends at 0, the end of the file, or at a negative result.
      while (::read(fd, buffer.data(), buffer.size()) > 0) {
      }
      ::close(fd);
      benchmark::DoNotOptimize(buffer.data());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fleet.bytes()));
}

// The whole comparison of the files as --compare --json makes it: each export read and folded
// into its entry, the entries compared and the report written (to the null device).
void compareFiles(benchmark::State& state, const Fleet& fleet) {
  std::FILE* null = std::fopen("/dev/null", "w");
  // Kept across the iterations, unlike the gathering, so anything it stores in one iteration is
  // there for the next.
  StatisticsCache tables(0.05);
  for (auto _ : state) {
    // Made anew each time, since compareGathered takes it by move and it can't be filled again
    // after that.
    EntryGathering gathering(true);
    for (const std::string& path : fleet.paths()) {
      gathering.add(readExport(path, {.single_invocation_medians = false}));
    }
    const Comparison comparison = compareGathered(std::move(gathering), {}, tables);
    writeComparisonJson(comparison, null);
  }
  std::fclose(null);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fleet.bytes()));
}

void ReadSchemaOneExports(benchmark::State& state) {
  readExports(state, schemaOneFleet());
}
void ReadSchemaOneBytes(benchmark::State& state) {
  readBytes(state, schemaOneFleet());
}
void ReadSchemaTwoExports(benchmark::State& state) {
  readExports(state, schemaTwoFleet());
}
void ReadSchemaTwoBytes(benchmark::State& state) {
  readBytes(state, schemaTwoFleet());
}

void CompareSchemaOneFiles(benchmark::State& state) {
  compareFiles(state, schemaOneFleet());
}
void CompareSchemaTwoFiles(benchmark::State& state) {
  compareFiles(state, schemaTwoFleet());
}

// Registered in pairs, the reader and then the bytes alone on the same fleet, so their throughputs
// can be compared directly.
BENCHMARK(ReadSchemaOneExports)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadSchemaOneBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadSchemaTwoExports)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadSchemaTwoBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(CompareSchemaOneFiles)->Unit(benchmark::kMillisecond);
BENCHMARK(CompareSchemaTwoFiles)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace nopeustesti
