/*
 * Checks parseCommandLine through the variant it returns: a case's words go through parse() and
 * come back as CommandLineOptions or as a UsageError. One parameterised suite holds lines that
 * must be accepted and compares action, folder and directory; the other holds lines that must be
 * refused and compares the exact message. The plain tests at the end check that two parses in a
 * row are independent and that the version and help texts have the expected content.
 */
#include "shell/command_line.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace nopeustesti {
namespace {

// getopt_long permutes its argv, so every parse gets fresh, writable copies.
ParsedCommandLine parse(const std::vector<std::string>& arguments) {
  // Element 0 is the program's own name, which getopt_long skips, so the case's arguments start at
  // index 1.
  std::vector<std::string> storage{"nopeustesti"};
  storage.insert(storage.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The pointers are taken only once storage is complete: a later insert could reallocate it and
  // leave them dangling.
  for (std::string& argument : storage) argv.push_back(argument.data());
  // The list ends in a null pointer as main's argv does, but argc leaves it out: {"-C", "x"} gives
  // argc 3 and four pointers.
  argv.push_back(nullptr);
  return parseCommandLine(static_cast<int>(storage.size()), argv.data());
}

// An accepted line and what it parses to. Folder and directory are separate expectations: in the
// last case --version stops the parse with directory "x" already stored while the folder is still
// Current.
struct OptionsCase {
  std::vector<std::string> arguments;
  CommandAction action;
  ResultsFolder folder;
  std::string directory;
};

void printArguments(const std::vector<std::string>& arguments, std::ostream* os) {
  *os << "nopeustesti";
  for (const std::string& argument : arguments) *os << " '" << argument << "'";
}

// GoogleTest finds this by argument-dependent lookup and then shows a failing case as its command
// line instead of raw bytes.
void PrintTo(const OptionsCase& c, std::ostream* os) {
  printArguments(c.arguments, os);
}

class CommandLineOptionsTest : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(CommandLineOptionsTest, ParsesTo) {
  const OptionsCase& c = GetParam();
  const ParsedCommandLine parsed = parse(c.arguments);
  const auto* usage = std::get_if<UsageError>(&parsed);
  // The message is evaluated only on failure, when usage is not null. ASSERT also leaves the test
  // there, so std::get below cannot throw.
  ASSERT_EQ(usage, nullptr) << usage->message;
  const auto& options = std::get<CommandLineOptions>(parsed);
  EXPECT_EQ(options.action, c.action);
  EXPECT_EQ(options.results_folder, c.folder);
  EXPECT_EQ(options.directory, c.directory);
}

using A = CommandAction;
using F = ResultsFolder;

// A shortened long option is accepted while only one option begins that way: --he can only be
// --help, whereas --d in the error suite fits two.
INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineOptionsTest,
    ::testing::Values(
        OptionsCase{{}, A::OpenWindow, F::Current, ""},
        OptionsCase{{"--help"}, A::ShowHelp, F::Current, ""},
        OptionsCase{{"-h"}, A::ShowHelp, F::Current, ""},
        OptionsCase{{"--he"}, A::ShowHelp, F::Current, ""},  // GNU abbreviation
        OptionsCase{{"--version"}, A::ShowVersion, F::Current, ""},
        OptionsCase{{"-V"}, A::ShowVersion, F::Current, ""},
        OptionsCase{{"-C", "tulokset"}, A::OpenWindow, F::Given, "tulokset"},
        OptionsCase{{"-Ctulokset"}, A::OpenWindow, F::Given, "tulokset"},
        OptionsCase{{"--directory=/tmp/a b"}, A::OpenWindow, F::Given, "/tmp/a b"},
        OptionsCase{{"--directory", "x"}, A::OpenWindow, F::Given, "x"},
        OptionsCase{{"-C", "a", "-C", "b"}, A::OpenWindow, F::Given, "b"},  // the last one
        OptionsCase{{"--data-home"}, A::OpenWindow, F::DataHome, ""},
        // Help stops the parse where it stands, so what follows does not matter.
        OptionsCase{{"--help", "--bogus"}, A::ShowHelp, F::Current, ""},
        OptionsCase{{"-C", "x", "--version", "stray"}, A::ShowVersion, F::Current, "x"}));

struct UsageCase {
  std::vector<std::string> arguments;
  std::string message;
};

void PrintTo(const UsageCase& c, std::ostream* os) {
  printArguments(c.arguments, os);
}

class CommandLineUsageErrorTest : public ::testing::TestWithParam<UsageCase> {};

TEST_P(CommandLineUsageErrorTest, NamesTheProblem) {
  const UsageCase& c = GetParam();
  const ParsedCommandLine parsed = parse(c.arguments);
  const auto* usage = std::get_if<UsageError>(&parsed);
  // This has to stop the test, since the next line reads through the pointer.
  ASSERT_NE(usage, nullptr) << "parsed without an error";
  EXPECT_EQ(usage->message, c.message);
}

// An unknown short option is named by its letter alone, a long one as typed, value included in the
// --data-home=x case. The two folder options must clash in either order.
INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineUsageErrorTest,
    ::testing::Values(
        UsageCase{{"--bogus"}, "unrecognized option '--bogus'"},
        UsageCase{{"-x"}, "invalid option -- 'x'"},
        UsageCase{{"-xh"}, "invalid option -- 'x'"},  // named in its cluster
        UsageCase{{"tulokset"}, "unexpected argument 'tulokset'"},
        UsageCase{{"--", "--help"}, "unexpected argument '--help'"},
        UsageCase{{"--data-home", "extra"}, "unexpected argument 'extra'"},
        UsageCase{{"-C"}, "option '-C' requires an argument"},
        UsageCase{{"--directory"}, "option '--directory' requires an argument"},
        UsageCase{{"--data-home=x"}, "option '--data-home=x' doesn't allow an argument"},
        UsageCase{{"--d"}, "unrecognized option '--d'"},  // ambiguous: --directory, --data-home
        UsageCase{{"-C", "x", "--data-home"},
                  "--directory and --data-home cannot be used together"},
        UsageCase{{"--data-home", "--directory=x"},
                  "--directory and --data-home cannot be used together"}));

TEST(CommandLineTest, ASecondParseStartsAfresh) {
  // getopt keeps its place in static state; a parse must not inherit the last one's.
  ASSERT_TRUE(std::holds_alternative<UsageError>(parse({"-C"})));
  // With a place left over from the failed parse, getopt could start beyond -C and the directory
  // would not be "x".
  const ParsedCommandLine parsed = parse({"-C", "x"});
  ASSERT_TRUE(std::holds_alternative<CommandLineOptions>(parsed));
  EXPECT_EQ(std::get<CommandLineOptions>(parsed).directory, "x");
}

TEST(CommandLineTest, VersionNamesTheProgramAndTheProjectVersion) {
  // The macro has to expand to a string literal, because the three pieces are joined at compile
  // time.
  EXPECT_EQ(versionText(), "nopeustesti " NOPEUSTESTI_TEST_VERSION "\n");
}

TEST(CommandLineTest, HelpNamesEveryOption) {
  const std::string help = helpText();
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test: 0 when the help begins with the usage line, npos otherwise.
  EXPECT_EQ(help.rfind("Usage: nopeustesti [OPTION]...\n", 0), 0u) << help;
  for (const char* option : {"-C, --directory=DIR", "--data-home", "-h, --help", "-V, --version"}) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace nopeustesti
