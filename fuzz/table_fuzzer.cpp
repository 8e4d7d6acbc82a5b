// Any bytes as the results file, through the comparison table and its scrolling: no crash, no
// hang, and the table always ends at the restart menu.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/keys.h"
#include "fuzz_files.h"
#include "platform/headless/headless_platform.h"
#include "results/comparison_table.h"
#include "run_data/program_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace nopeustesti;
  fuzzing::writeWholeFile(fuzzing::fuzzDirectory() + "/vekaro42.dat", data, size);
  HeadlessPlatform platform({kDown, kDown, kUp, kDown, kDown, kDown, "x"});
  ProgramState state(platform, fuzzing::fuzzDirectory());
  state.console.enterGraphicsMode();
  Screen screen = showComparisonTable(state);
  for (int steps = 0; screen != Screen::RestartMenu; ++steps) {
    if (steps > 100) std::abort();
    switch (screen) {
      case Screen::TablePage:
        screen = drawTablePage(state);
        break;
      case Screen::ScrollTable:
        screen = scrollTable(state);
        break;
      default:
        std::abort();
    }
  }
  if (state.files.isOpen(1)) std::abort();
  return 0;
}
