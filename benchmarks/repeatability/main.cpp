// Runs the whole benchmark ten times in a row, as the restart menu would, and prints each run's
// phase times and total as the results screen shows them, with a high-resolution time beside
// them and the spread of the totals. The runs go on their own thread while this one serves the
// window, as in the program. With a display they show their frames in the real window; with
// SDL_VIDEODRIVER=dummy there is none.
// A pause before each run stands for the user's time between runs, after which the machine has
// gone idle.
// Usage: nopeustesti_repeatability [runs] [pause before each run, ms]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench/run_benchmark.h"
#include "platform/sdl/program_thread.h"
#include "platform/sdl/sdl_window.h"
#include "run_data/phase_times.h"
#include "run_data/program_state.h"

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 10;
  const int pause_ms = argc > 2 ? std::atoi(argv[2]) : 0;
  auto window = nopeustesti::SdlWindow::create(nopeustesti::SdlWindow::FirstFrame::FromProgram);
  if (!window) {
    std::fprintf(stderr, "nopeustesti_repeatability: %s\n", window.message().c_str());
    return 1;
  }
  return nopeustesti::runOnProgramThread(**window, [runs,
                                                    pause_ms](nopeustesti::Platform& program_side) {
    nopeustesti::ProgramState state(program_side);
    state.console.clearScreen();
    state.console.enterGraphicsMode();
    std::vector<float> totals;
    std::printf("run  phase1  phase2  phase3  phase4   total   measured (ms)\n");
    for (int run = 1; run <= runs; ++run) {
      std::this_thread::sleep_for(std::chrono::milliseconds{pause_ms});
      const auto start = std::chrono::steady_clock::now();
      if (nopeustesti::runBenchmark(state.console, state.stamps) != nopeustesti::Screen::Results)
        return 1;
      const auto end = std::chrono::steady_clock::now();
      const nopeustesti::PhaseTimes times = nopeustesti::computePhaseTimes(state.stamps);
      totals.push_back(times.total());
      std::printf("%3d  %6.2f  %6.2f  %6.2f  %6.2f  %6.2f   %8.2f\n", run, times.phase1(),
                  times.phase2(), times.phase3(), times.phase4(), times.total(),
                  std::chrono::duration<double, std::milli>(end - start).count());
    }
    const auto [lowest, highest] = std::minmax_element(totals.begin(), totals.end());
    std::printf("spread of the totals: %.2f s (%.2f to %.2f)\n", *highest - *lowest, *lowest,
                *highest);
    return 0;
  });
}
