/*
 * Runs the built program as a child process with its output going to files, and puts yes-or-no
 * questions about JSON files to jq. The name given to withoutDisplay must be given again to
 * runWith, which reads back the files named after it.
 */
#include "e2e/terminal_run.h"

#include <cstdlib>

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
            const ChildOptions& options, const std::string& name,
            const std::vector<std::string>& launcher) {
  // The launcher comes first so that it is what starts: {"taskset", "-c", "0"} gives taskset -c 0,
  // the binary, then its arguments.
  std::vector<std::string> argv = launcher;
  argv.push_back(NOPEUSTESTI_BINARY);
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  ChildProcess program{argv, options};
  Ran ran;
  ran.status = program.waitForExit(kTerminalTimeout);
  // Read only after the wait; on a timeout the status is empty, but the output files are read all
  // the same.
  ran.out = readWholeFile(run.file(name + ".out"));
  ran.err = readWholeFile(run.file(name + ".err"));
  return ran;
}

bool jqHolds(const std::string& file, const std::string& filter) {
  // jq -e finds any filter true of no input at all: a file left empty holds nothing.
  if (readWholeFile(file).find_first_not_of(" \t\r\n") == std::string::npos) return false;
  const std::string command = "jq -e '" + filter + "' " + file + " > /dev/null 2>&1";
  // With -e, jq exits with 0 only if its last result is neither false nor null, so a parse error
  // also counts as not holding.
  return std::system(command.c_str()) == 0;
}

}  // namespace nopeustesti::e2e
