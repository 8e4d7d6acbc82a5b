#include "e2e/terminal_run.h"

namespace nopeustesti::e2e {

ChildOptions withoutDisplay(const testing::TempDir& run, const std::string& name) {
  ChildOptions options;
  options.working_directory = run.path();
  options.environment = {{"DISPLAY", std::nullopt},
                         {"WAYLAND_DISPLAY", std::nullopt},
                         {"SDL_VIDEODRIVER", std::nullopt}};
  options.stdout_path = run.file(name + ".out");
  options.stderr_path = run.file(name + ".err");
  return options;
}

Ran runWith(const testing::TempDir& run, const std::vector<std::string>& arguments,
            const ChildOptions& options, const std::string& name) {
  std::vector<std::string> argv{NOPEUSTESTI_BINARY};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  ChildProcess program{argv, options};
  Ran ran;
  ran.status = program.waitForExit(kTerminalTimeout);
  ran.out = readWholeFile(run.file(name + ".out"));
  ran.err = readWholeFile(run.file(name + ".err"));
  return ran;
}

}  // namespace nopeustesti::e2e
