#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/phase_screen.h"
#include "bench/run_benchmark.h"
#include "bench/workloads.h"
#include "console/console.h"
#include "phase_floor.h"
#include "platform/headless/headless_platform.h"
#include "run_data/program_state.h"

// Each phase of a run, timed as the program runs it (its phase screen, then its workload, on the
// program's console with a platform that shows nothing and never has a key), beside the floor
// of phase_floor.cpp: the same work written straight into a byte array. "ours" and "floor" time
// each side on its own; "paired" runs both in every iteration, in alternating order, and
// reports their times and ratio as counters, which cancels drift of the machine between the
// two. Every repetition starts from a fresh console and a fresh floor, so both sides draw the
// same random numbers and do exactly the same work; before the first floor is timed, a run of
// both from the same start must leave the same pixels, random state, colour and cursor.
//
// Code placement still moves a ratio by a few per cent from one build to the next.

namespace nopeustesti {
namespace {

constexpr std::array<void (*)(Console&), 4> kWorkloads{arithmeticPhase, graphicsPhase,
                                                       executionPhase, textPhase};

// The program's side: the state it keeps, after start-up has cleared the screen and set the mode.
class Program {
 public:
  Program() : state_(std::make_unique<ProgramState>(platform_)) {
    console().clearScreen();
    console().enterGraphicsMode();
  }
  Console& console() { return state_->console; }

  void phase(int phase) {
    drawPhaseScreen(console(), phase);
    kWorkloads[phase - 1](console());
  }
  // False if the run did not reach the results screen.
  bool run() { return runBenchmark(state_->console, state_->stamps) == Screen::Results; }

 private:
  HeadlessPlatform platform_ = HeadlessPlatform::silent();
  std::unique_ptr<ProgramState> state_;
};

class Floor {
 public:
  Floor() : screen_(std::make_unique<bare::Screen>()) { bare::startUp(*screen_); }
  bare::Screen& screen() { return *screen_; }

  void phase(int phase) { bare::phase(*screen_, phase); }
  void run() { bare::run(*screen_, stamps_); }

 private:
  std::unique_ptr<bare::Screen> screen_;
  bare::Stamps stamps_;
};

// Why the floor would not be a fair floor: empty when, phase after phase of a run from the same
// start, it leaves the same pixels, random state, colour and cursor as the program.
std::string compareWithProgram() {
  Program program;
  Floor floor;
  for (int phase = 1; phase <= 4; ++phase) {
    program.phase(phase);
    floor.phase(phase);
    const Console& console = program.console();
    const bare::Screen& screen = floor.screen();
    const std::string where = "phase " + std::to_string(phase) + ": ";
    if (std::memcmp(console.framebuffer().pixels.data(), screen.pixels.data(),
                    screen.pixels.size()) != 0) {
      return where + "the floor leaves other pixels than the program";
    }
    if (console.randomSequence().state() != screen.randomState) {
      return where + "the floor draws other random numbers than the program";
    }
    if (console.currentColour() != screen.colour || console.cursorRow() != screen.cursorRow ||
        console.cursorColumn() != screen.cursorColumn) {
      return where + "the floor leaves another colour or cursor than the program";
    }
  }
  return {};
}

// Checked once, before the first floor is timed.
bool floorIsFair(benchmark::State& state) {
  static const std::string mismatch = compareWithProgram();
  if (mismatch.empty()) return true;
  state.SkipWithError(mismatch.c_str());
  return false;
}

// Repetitions run this many whole phases (or runs), about a quarter of a second each.
constexpr std::array<benchmark::IterationCount, 5> kIterations{6, 80, 150, 200, 4};
constexpr int kWholeRun = 0;

benchmark::IterationCount iterationsFor(int phase) {
  return phase == kWholeRun ? kIterations[4] : kIterations[phase - 1];
}

void timeProgram(benchmark::State& state, int phase) {
  Program program;
  for (auto _ : state) {
    if (phase == kWholeRun) {
      if (!program.run()) {
        state.SkipWithError("the run did not reach the results screen");
        break;
      }
    } else {
      program.phase(phase);
    }
  }
  benchmark::DoNotOptimize(program.console().framebuffer().pixels.data());
  benchmark::ClobberMemory();
}

void timeFloor(benchmark::State& state, int phase) {
  if (!floorIsFair(state)) return;
  Floor floor;
  for (auto _ : state) {
    if (phase == kWholeRun) {
      floor.run();
    } else {
      floor.phase(phase);
    }
  }
  benchmark::DoNotOptimize(floor.screen().pixels.data());
  benchmark::ClobberMemory();
}

template <class Work>
double secondsOf(Work&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  benchmark::ClobberMemory();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void timePaired(benchmark::State& state, int phase) {
  if (!floorIsFair(state)) return;
  Program program;
  Floor floor;
  double programSeconds = 0;
  double floorSeconds = 0;
  bool programFirst = true;
  bool completed = true;
  const auto timeProgramOnce = [&] {
    programSeconds += secondsOf([&] {
      if (phase == kWholeRun) {
        completed = program.run() && completed;
      } else {
        program.phase(phase);
      }
    });
  };
  const auto timeFloorOnce = [&] {
    floorSeconds += secondsOf([&] {
      if (phase == kWholeRun) {
        floor.run();
      } else {
        floor.phase(phase);
      }
    });
  };
  for (auto _ : state) {
    if (programFirst) {
      timeProgramOnce();
      timeFloorOnce();
    } else {
      timeFloorOnce();
      timeProgramOnce();
    }
    programFirst = !programFirst;
  }
  if (!completed) {
    state.SkipWithError("the run did not reach the results screen");
    return;
  }
  using benchmark::Counter;
  state.counters["ours_ms"] = Counter(programSeconds * 1e3, Counter::kAvgIterations);
  state.counters["floor_ms"] = Counter(floorSeconds * 1e3, Counter::kAvgIterations);
  state.counters["ratio"] = programSeconds / floorSeconds;
}

double minimumOf(const std::vector<double>& values) {
  double least = values.empty() ? 0 : values.front();
  for (const double value : values) least = value < least ? value : least;
  return least;
}
double maximumOf(const std::vector<double>& values) {
  double most = values.empty() ? 0 : values.front();
  for (const double value : values) most = value > most ? value : most;
  return most;
}

void registerAll() {
  struct Side {
    const char* name;
    void (*time)(benchmark::State&, int);
  };
  constexpr std::array<Side, 3> kSides{
      {{"ours", timeProgram}, {"floor", timeFloor}, {"paired", timePaired}}};
  for (const int phase : {1, 2, 3, 4, kWholeRun}) {
    const std::string part =
        phase == kWholeRun ? std::string("run") : "phase" + std::to_string(phase);
    for (const Side& side : kSides) {
      benchmark::RegisterBenchmark(
          ("Phase/" + part + "/" + side.name).c_str(),
          [time = side.time, phase](benchmark::State& state) { time(state, phase); })
          ->Iterations(iterationsFor(phase))
          ->Repetitions(10)
          ->ComputeStatistics("min", minimumOf)
          ->ComputeStatistics("max", maximumOf)
          ->DisplayAggregatesOnly(true)
          ->Unit(benchmark::kMillisecond);
    }
  }
}

const bool kRegistered = (registerAll(), true);

}  // namespace
}  // namespace nopeustesti
