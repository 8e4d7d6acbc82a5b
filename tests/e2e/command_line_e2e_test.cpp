/*
 * Runs the real program with different command lines and checks what a user would see. One
 * parameterised test takes lines that end at once and compares exit status, both output streams,
 * windows opened and files written. The other takes lines that open the window, compares the
 * program's current directory with the expected folder, and then closes the window. Both work in
 * temporary folders and get their cases from the tables below them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/child_process.h"
#include "e2e/program_in_xvfb.h"
#include "e2e/x_session.h"
#include "support/temp_dir.h"

namespace nopeustesti::e2e {
namespace {

// Ends the messages for usage errors, which exit with 2. The folder that cannot be created exits
// with 1 and goes without it.
const std::string kHint = "Try 'nopeustesti --help' for more information.\n";

// Lines after which the program ends at once, with a display at hand that it does not use.
struct EndingCase {
  const char* name;
  std::vector<std::string> arguments;
  int status;
  std::string stdout_starts;  // the whole of it when stdout_whole
  // Help is checked only by its first line, so its wording can change freely; version and error
  // cases compare the whole output.
  bool stdout_whole;
  std::string stderr_text;  // exactly
};

void PrintTo(const EndingCase& c, std::ostream* os) {
  *os << c.name;
}

class CommandLineEndsE2eTest : public ::testing::TestWithParam<EndingCase> {};

TEST_P(CommandLineEndsE2eTest, PrintsExitsAndOpensNoWindow) {
  const EndingCase& c = GetParam();
  testing::TempDir run;
  XvfbServer xvfb{1024, 768, run.file("xvfb.log")};
  XSession x{xvfb.displayName()};
  // Must come before the program starts, or a window opened early could be missed.
  x.watchForNewWindows();

  // Starts empty and holds none of the test's own files, so anything found in it at the end came
  // from the program.
  std::filesystem::create_directory(run.file("work"));
  ChildOptions options;
  options.working_directory = run.file("work");
  // An inherited SDL_VIDEODRIVER could steer SDL away from X11, and the check for new windows
  // would then pass without proving anything.
  options.environment = {{"DISPLAY", xvfb.displayName()}, {"SDL_VIDEODRIVER", std::nullopt}};
  options.stdout_path = run.file("stdout.txt");
  options.stderr_path = run.file("stderr.txt");
  std::vector<std::string> argv{NOPEUSTESTI_BINARY};
  argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
  // Declared last and so destroyed first: if the assertion below ends the test, the child is
  // killed while the display and the folder still exist.
  ChildProcess program{argv, options};

  const auto status = program.waitForExit(10s);
  ASSERT_TRUE(status.has_value()) << "the program did not end";
  EXPECT_EQ(*status, c.status);
  // Read only after the exit, when the output is complete.
  const std::string out = readWholeFile(run.file("stdout.txt"));
  if (c.stdout_whole) {
    EXPECT_EQ(out, c.stdout_starts);
  } else {
    // rfind with position 0 can match only at the very start, so this is a prefix test.
    EXPECT_EQ(out.rfind(c.stdout_starts, 0), 0u) << out;
    EXPECT_TRUE(out.ends_with("\n")) << out;
  }
  EXPECT_EQ(readWholeFile(run.file("stderr.txt")), c.stderr_text);
  EXPECT_EQ(x.newWindowsSeen(), 0) << "the program opened a window";
  EXPECT_TRUE(std::filesystem::is_empty(run.file("work"))) << "the program wrote files";
}

// /proc/version is a regular file, so no folder can be made below it, not even by root. The
// system's error text is in English because childEnvironment sets LC_ALL to C.UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineEndsE2eTest,
    ::testing::Values(
        EndingCase{"Help", {"--help"}, 0, "Usage: nopeustesti [OPTION]...\n", false, ""},
        EndingCase{"ShortHelp", {"-h"}, 0, "Usage: nopeustesti [OPTION]...\n", false, ""},
        EndingCase{"Version", {"--version"}, 0, "nopeustesti " NOPEUSTESTI_VERSION "\n", true, ""},
        EndingCase{"ShortVersion", {"-V"}, 0, "nopeustesti " NOPEUSTESTI_VERSION "\n", true, ""},
        EndingCase{"UnknownOption",
                   {"--bogus"},
                   2,
                   "",
                   true,
                   "nopeustesti: unrecognized option '--bogus'\n" + kHint},
        EndingCase{"UnknownShortOption",
                   {"-q"},
                   2,
                   "",
                   true,
                   "nopeustesti: invalid option -- 'q'\n" + kHint},
        EndingCase{"StrayArgument",
                   {"tulokset.dat"},
                   2,
                   "",
                   true,
                   "nopeustesti: unexpected argument 'tulokset.dat'\n" + kHint},
        EndingCase{"DirectoryWithoutFolder",
                   {"-C"},
                   2,
                   "",
                   true,
                   "nopeustesti: option '-C' requires an argument\n" + kHint},
        EndingCase{"DirectoryAndDataHome",
                   {"-C", "x", "--data-home"},
                   2,
                   "",
                   true,
                   "nopeustesti: --directory and --data-home cannot be used together\n" + kHint},
        EndingCase{"FolderThatCannotBe",
                   {"--directory=/proc/version/tulokset"},
                   1,
                   "",
                   true,
                   "nopeustesti: cannot create the folder '/proc/version/tulokset': Not a "
                   "directory\n"}),
    [](const ::testing::TestParamInfo<EndingCase>& info) { return std::string{info.param.name}; });

// Lines that open the window: it shows up, and the program works in the folder the line names
// (its current directory is that folder, created if it was missing).
struct WindowCase {
  const char* name;
  // May use "{tmp}" but not "{work}", which is not known until the program has started and would
  // become empty.
  std::vector<std::string> arguments;
  // Values may name "{tmp}", a scratch folder of the test.
  std::map<std::string, std::optional<std::string>> environment;
  std::string folder;  // "{work}" is the directory the program starts in
};

void PrintTo(const WindowCase& c, std::ostream* os) {
  *os << c.name;
}

// Replaces every placeholder: with tmp "/tmp/a", "{tmp}/data" becomes "/tmp/a/data". The search
// restarts from the beginning each time, so a value must not contain its own placeholder, or the
// loop would not end.
std::string expand(std::string text, const std::string& tmp, const std::string& work) {
  for (const auto& [name, value] : {std::pair{std::string{"{tmp}"}, tmp}, {"{work}", work}}) {
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name)) {
      text.replace(at, name.size(), value);
    }
  }
  return text;
}

class CommandLineWindowE2eTest : public E2eTest, public ::testing::WithParamInterface<WindowCase> {
 protected:
  // The test body calls start itself, because the options depend on the case and on the temporary
  // folder.
  bool startInSetUp() const override { return false; }
};

TEST_P(CommandLineWindowE2eTest, OpensTheWindowInTheFolder) {
  const WindowCase& c = GetParam();
  testing::TempDir tmp;
  // An existing folder with results in it, which the program must leave as they are.
  std::filesystem::create_directories(tmp.file("existing"));
  // The CR LF line ends and the blanks around the 1 make even a rewrite that only tidies the text
  // show up in the comparison below.
  tmp.write("existing/vekaro42.dat", "Kone\r\n 1 \r\n");
  ProgramInXvfb::Options options;
  for (const std::string& argument : c.arguments) {
    options.arguments.push_back(expand(argument, tmp.path(), ""));
  }
  // nullopt is carried over as it is, since it means removing the variable, not setting it to an
  // empty value.
  for (const auto& [name, value] : c.environment) {
    options.environment[name] =
        value ? std::optional{expand(*value, tmp.path(), "")} : std::nullopt;
  }
  start(options);
  // Stops here if nothing was started, as the rest of the test works on the running program.
  ASSERT_NE(program_, nullptr);

  // "{work}" can be filled in only now, from the program that was started.
  const std::string folder = expand(c.folder, tmp.path(), app().workingDirectory());
  ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder << " was not created";
  // Linux offers a process's current directory as this link, so the folder is checked from
  // outside, without the program's help. The process must still be running.
  const std::string cwd = "/proc/" + std::to_string(app().program().pid()) + "/cwd";
  // The link holds a resolved path, so the expected one is resolved too; otherwise a symbolic link
  // in the temporary path would make equal folders differ.
  EXPECT_EQ(std::filesystem::read_symlink(cwd), std::filesystem::canonical(folder));
  EXPECT_EQ(tmp.read("existing/vekaro42.dat"), "Kone\r\n 1 \r\n");
  EXPECT_EQ(app().programStderr(), "");

  // Asks the window to close, as a user would, so the status 0 below also covers an orderly end.
  app().x().requestClose(app().window());
  EXPECT_EQ(app().waitForExit(10s), 0);
}

// The data home cases put HOME below "{tmp}", which keeps the real home out of the test, and none
// of their folders exist beforehand, so the whole path has to be created. A relative XDG_DATA_HOME
// such as "data" gives the same folder as an unset one. The blank in "kone 1" shows that the name
// stays one argument.
INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineWindowE2eTest,
    ::testing::Values(
        WindowCase{"NoOptions", {}, {}, "{work}"},
        WindowCase{"NewNestedFolder", {"-C", "tulokset/kone 1"}, {}, "{work}/tulokset/kone 1"},
        WindowCase{"ExistingFolder", {"--directory={tmp}/existing"}, {}, "{tmp}/existing"},
        WindowCase{"DataHomeFromXdgDataHome",
                   {"--data-home"},
                   {{"XDG_DATA_HOME", "{tmp}/data"}, {"HOME", "{tmp}/home"}},
                   "{tmp}/data/nopeustesti"},
        WindowCase{"DataHomeWithoutXdgDataHome",
                   {"--data-home"},
                   {{"XDG_DATA_HOME", std::nullopt}, {"HOME", "{tmp}/home"}},
                   "{tmp}/home/.local/share/nopeustesti"},
        WindowCase{"DataHomeIgnoresARelativeXdgDataHome",
                   {"--data-home"},
                   {{"XDG_DATA_HOME", "data"}, {"HOME", "{tmp}/home"}},
                   "{tmp}/home/.local/share/nopeustesti"}),
    [](const ::testing::TestParamInfo<WindowCase>& info) { return std::string{info.param.name}; });

}  // namespace
}  // namespace nopeustesti::e2e
