#include "program.h"

#include <cstdio>
#include <utility>

#include "bench/run_benchmark.h"
#include "files/file_replacement.h"
#include "results/comparison_table.h"
#include "results/results_screen.h"
#include "results/save_result.h"
#include "shell/menus.h"
#include "shell/start_up.h"
#include "text/messages.h"

namespace nopeustesti {

Program::Program(Platform& platform, const ProgramSettings& settings)
    : state_(platform, settings.folder) {
  state_.shown_folder = settings.shown_folder;
  ReplacementSettings& replacement = state_.files.replacementSettings();
  if (settings.lock_wait) replacement.lock_wait = *settings.lock_wait;
  // Closing the window while a save waits for another one ends the wait at once: the save
  // fails with nothing written, and the program ends as at any other screen.
  replacement.wait_abandoned = [&platform] { return platform.quitRequested(); };
}

Program::Program(Platform& platform, std::string folder)
    : Program(platform, ProgramSettings{std::move(folder), std::nullopt, ""}) {}

Screen Program::show(Screen screen) {
  switch (screen) {
    case Screen::MainMenu:
      return mainMenu(state_);
    case Screen::RestartMenu:
      return restartMenu(state_);
    case Screen::Run:
      return runBenchmark(state_.console, state_.stamps);
    case Screen::Results:
      return showResults(state_);
    case Screen::Save:
      return saveResult(state_);
    case Screen::ComparisonTable:
      return showComparisonTable(state_);
    case Screen::TablePage:
      return drawTablePage(state_);
    case Screen::ScrollTable:
      return scrollTable(state_);
    case Screen::End:
      break;
  }
  return Screen::End;
}

int Program::run() {
  try {
    startUp(state_);
    Screen screen = Screen::MainMenu;
    while (screen != Screen::End) screen = show(screen);
  } catch (const ProgramEndRequested&) {
    // The window was closed: end as the quit item does.
  } catch (const Failure& failure) {
    return endAfterUnhandledFailure(failure);
  }
  try {
    state_.files.closeAll();
  } catch (const Failure& failure) {
    std::fprintf(stderr, "nopeustesti: %s\n",
                 formatted(tr("%s while closing files"), tr(failure.what())).c_str());
    return 1;
  }
  return 0;
}

// A failure with no handler in force: say which, wait for a key, end with a non-zero status.
int Program::endAfterUnhandledFailure(const Failure& failure) {
  std::fprintf(stderr, "nopeustesti: %s\n",
               formatted(tr("unhandled failure: %s"), tr(failure.what())).c_str());
  Console& console = state_.console;
  try {
    console.setColor(12);
    console.locate(30, 1);
    console.printText("Odottamaton virhe: ", LineEnd::No);
    console.printText(failure.what(), LineEnd::No);
    console.waitKey();
  } catch (const ProgramEndRequested&) {
  } catch (const Failure&) {
  }
  try {
    state_.files.closeAll();
  } catch (const Failure&) {
  }
  return 1;
}

int runProgram(Platform& platform, const ProgramSettings& settings) {
  Program program(platform, settings);
  return program.run();
}

}  // namespace nopeustesti
