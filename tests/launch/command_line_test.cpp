/*
 * Feeds argument lists to parseCommandLine and checks the variant that comes back:
 * CommandLineOptions with the expected fields, or a UsageError with the exact message. The
 * parametrized tests take their rows from tables of small structs; parse() turns the arguments of
 * a row into an argv, and the test body looks for a UsageError before it reads anything else.
 * CommandLineUsageErrorTest is instantiated several times under different prefixes, so that
 * refused lines of many options share one body. The plain tests loop over local tables, or check
 * single matters such as the help text and a parse that follows a failed one.
 */
#include "launch/command_line.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "launch/option_values.h"

namespace nopeustesti {
namespace {

// getopt_long permutes its argv, so every parse gets fresh, writable copies.
ParsedCommandLine parse(const std::vector<std::string>& arguments) {
  // The program name takes index 0, because getopt starts reading at index 1; without it the first
  // argument of a case would be skipped.
  std::vector<std::string> storage{"nopeustesti"};
  storage.insert(storage.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The pointers are taken only once storage has its final size. Growing the vector later could
  // move the strings, and the characters of a short string may lie inside the string object
  // itself, so the pointers would dangle.
  for (std::string& argument : storage) argv.push_back(argument.data());
  // As in the argv of main, a null pointer follows the last argument. It is not counted in argc,
  // which is why the size passed below is that of storage and not of argv.
  argv.push_back(nullptr);
  // For {"-C", "x"} argc is 3. Both vectors end with this call, so the result has to hold its own
  // copies of the texts that the tests read from it.
  return parseCommandLine(static_cast<int>(storage.size()), argv.data());
}

// One accepted line and what it must parse to. It stays an aggregate, so that a row of the table
// can be written as a plain braced list in the order of the fields.
struct OptionsCase {
  std::vector<std::string> arguments;
  CommandAction action;
  // Compared with options.results_folder, the kind of folder, and not with options.folder.
  ResultsFolder folder;
  // Compared with options.folder, the text given to -C or --directory; it is empty in the rows
  // that give neither.
  std::string directory;
};

// Each argument is quoted on its own, so that blanks and empty arguments can be seen and counted:
// {"-C", "a b"} is printed as nopeustesti '-C' 'a b'.
void printArguments(const std::vector<std::string>& arguments, std::ostream* os) {
  *os << "nopeustesti";
  for (const std::string& argument : arguments) *os << " '" << argument << "'";
}

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of OptionsCase. Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const OptionsCase& c, std::ostream* os) {
  printArguments(c.arguments, os);
}

// Adds nothing but the parameter type. It is a suite of its own because a parametrized suite has a
// single parameter type, and the rows for numbers, renderers and refused lines have other fields.
class CommandLineOptionsTest : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(CommandLineOptionsTest, ParsesTo) {
  const OptionsCase& c = GetParam();
  const ParsedCommandLine parsed = parse(c.arguments);
  // get_if gives a null pointer when the variant holds the other alternative, so null here means
  // that the line was accepted.
  const auto* usage = std::get_if<UsageError>(&parsed);
  // The message is streamed only when the check fails, and then usage is not null. ASSERT also
  // leaves the test at that point; otherwise the std::get below would throw on a variant that
  // holds an error.
  ASSERT_EQ(usage, nullptr) << usage->message;
  const auto& options = std::get<CommandLineOptions>(parsed);
  EXPECT_EQ(options.action, c.action);
  EXPECT_EQ(options.results_folder, c.folder);
  EXPECT_EQ(options.folder, c.directory);
}

using A = CommandAction;
using F = ResultsFolder;

// The rows are numbered by position in the test names, as in
// Lines/CommandLineOptionsTest.ParsesTo/0, so a row added in the middle renumbers those after it.
// The directory is given in its separate, attached and long forms, which must give the same
// result. In the last row -C x has been read when --version ends the parse: the text x is kept,
// while the kind of folder is still expected to be Current.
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

// One refused line and the whole message it must give. The text is compared for equality, so a
// change of wording in the parser has to be made here too.
struct UsageCase {
  std::vector<std::string> arguments;
  std::string message;
};

void PrintTo(const UsageCase& c, std::ostream* os) {
  printArguments(c.arguments, os);
}

// Shared by the instantiations further down. Each needs a prefix of its own, since GoogleTest
// tells the groups of one suite apart by it.
class CommandLineUsageErrorTest : public ::testing::TestWithParam<UsageCase> {};

TEST_P(CommandLineUsageErrorTest, NamesTheProblem) {
  const UsageCase& c = GetParam();
  const ParsedCommandLine parsed = parse(c.arguments);
  const auto* usage = std::get_if<UsageError>(&parsed);
  // Has to be an ASSERT, because the next check reads through the pointer.
  ASSERT_NE(usage, nullptr) << "parsed without an error";
  EXPECT_EQ(usage->message, c.message);
}

// Covers what getopt itself refuses and what is left over after the options. After "--" the word
// --help is an ordinary argument and thus unexpected. A value given to an option that takes none
// is quoted together with the option, and the clash of --directory and --data-home reads the same
// whichever comes first.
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

// The end of the message after the quoted value, colon included. The limits in it are met by rows
// on both sides: 1 and 1000000 are accepted, 0 and 1000001 refused.
const std::string kRunsRule = ": a whole number from 1 to 1000000";
// Here the lower limit is itself refused and the upper one is accepted: 0 and 0.000 fail, 3600
// passes, and 3600.001 fails again.
const std::string kLockWaitRule = ": seconds above 0, at most 3600 (such as 30 or 0.5)";

// Takes the value twice, as given and as the message shows it, because control bytes are shown as
// a backslash and three octal digits. badRuns("\t1", "\\0111") passes a tab and a 1 and expects
// '\0111', where \011 is the tab and the last 1 is the digit. The value is joined with "=", so
// that an empty one is still a value and not a missing argument.
UsageCase badRuns(const std::string& runs, const std::string& shown) {
  return {{"--measure", "--runs=" + runs}, "invalid number of runs '" + shown + "'" + kRunsRule};
}

// The counterpart of badRuns for seconds. A fraction is allowed here, so the rows also try a lone
// point, two points and a decimal comma, along with forms such as 1e3, inf and 0x10 that strtod
// would accept.
UsageCase badLockWait(const std::string& seconds, const std::string& shown) {
  return {{"--measure", "--lock-wait=" + seconds},
          "invalid lock wait '" + shown + "'" + kLockWaitRule};
}

// strtol and strtod would skip the blanks and take the sign, the exponent or "inf".
INSTANTIATE_TEST_SUITE_P(
    Numbers, CommandLineUsageErrorTest,
    ::testing::Values(
        badRuns(" 1", " 1"), badRuns("\t1", "\\0111"), badRuns("1 ", "1 "),
        badRuns("\n1", "\\0121"), badRuns("+1", "+1"), badRuns("-1", "-1"), badRuns("", ""),
        badRuns("0", "0"), badRuns("1000001", "1000001"),
        badRuns("99999999999999999999", "99999999999999999999"), badRuns("1x", "1x"),
        badRuns("0x10", "0x10"), badLockWait(" 1", " 1"), badLockWait("\t1", "\\0111"),
        badLockWait("1 ", "1 "), badLockWait("+1", "+1"), badLockWait("-1", "-1"),
        badLockWait("0", "0"), badLockWait("0.000", "0.000"), badLockWait(".", "."),
        badLockWait("", ""), badLockWait("3601", "3601"), badLockWait("3600.001", "3600.001"),
        badLockWait("99999999999999999999", "99999999999999999999"), badLockWait("1e3", "1e3"),
        badLockWait("inf", "inf"), badLockWait("nan", "nan"), badLockWait("0x10", "0x10"),
        badLockWait("1.2.3", "1.2.3"), badLockWait("1,5", "1,5"),
        UsageCase{{"--lock-wait"}, "option '--lock-wait' requires an argument"},
        UsageCase{{"--table", "--lock-wait=1"}, "--lock-wait and --table cannot be used together"},
        UsageCase{{"--lock-wait=1", "--table", "--json"},
                  "--lock-wait and --table cannot be used together"}));

// The name must match exactly: upper case, a trailing blank and an empty value are refused and
// quoted as they came. An empty value is an invalid renderer, whereas --renderer without any value
// is a missing argument, with another message.
INSTANTIATE_TEST_SUITE_P(
    Renderers, CommandLineUsageErrorTest,
    ::testing::Values(UsageCase{{"--renderer=vulkan"}, "invalid renderer 'vulkan': surface or gl"},
                      UsageCase{{"--renderer="}, "invalid renderer '': surface or gl"},
                      UsageCase{{"--renderer=GL"}, "invalid renderer 'GL': surface or gl"},
                      UsageCase{{"--renderer=gl "}, "invalid renderer 'gl ': surface or gl"},
                      UsageCase{{"--renderer=\033"}, "invalid renderer '\\033': surface or gl"},
                      UsageCase{{"--renderer"}, "option '--renderer' requires an argument"}));

// Control bytes of an argument a message quotes reach the terminal escaped; UTF-8 letters do
// not.
INSTANTIATE_TEST_SUITE_P(
    Escapes, CommandLineUsageErrorTest,
    ::testing::Values(
        UsageCase{{"--bo\033g"}, "unrecognized option '--bo\\033g'"},
        UsageCase{{"-\033"}, "invalid option -- '\\033'"},
        UsageCase{{"--data-home=\a"}, "option '--data-home=\\007' doesn't allow an argument"},
        UsageCase{{"tulo\rkset"}, "unexpected argument 'tulo\\015kset'"},
        UsageCase{{"Ty\xc3\xb6\x7f"}, "unexpected argument 'Ty\xc3\xb6\\177'"},
        UsageCase{{"--measure", "--save=\033]0;X\a"},
                  "invalid description '\\033]0;X\\007': it holds a character that code page "
                  "437 lacks, or a control character"},
        UsageCase{{"--measure", "--save=Ty\xc3\xb6.kone"},
                  "invalid description 'Ty\xc3\xb6.kone': it must not hold , . : ; or "
                  "characters the description entry does not take"},
        badRuns("\0331", "\\0331"), badLockWait("\x7f", "\\177"),
        UsageCase{{"--measure", "--warmup=-1"},
                  "invalid number of warm-up runs '-1': a whole number from 0 to 1000000"},
        UsageCase{{"--measure", "--warmup= 1"},
                  "invalid number of warm-up runs ' 1': a whole number from 0 to 1000000"},
        UsageCase{{"--warmup=2"}, "--warmup needs --measure"},
        UsageCase{{"--jobs=2"}, "--jobs needs --measure"},
        UsageCase{{"--measure", "--jobs=0"},
                  "invalid number of copies '0': a whole number from 1 to 1024, or all"},
        UsageCase{{"--measure", "--jobs=1025"},
                  "invalid number of copies '1025': a whole number from 1 to 1024, or all"},
        UsageCase{{"--measure", "--jobs=ALL"},
                  "invalid number of copies 'ALL': a whole number from 1 to 1024, or all"},
        UsageCase{{"--measure", "--jobs=+2"},
                  "invalid number of copies '+2': a whole number from 1 to 1024, or all"},
        UsageCase{{"--export-csv=a.csv"}, "--export-csv=a.csv needs --measure"},
        UsageCase{{"--table", "--export-json=a.json"}, "--export-json=a.json needs --measure"},
        UsageCase{{"--measure", "--export-markdown="},
                  "option '--export-markdown=' requires a file name, or - for standard output"}));

// One accepted line with the numbers it must give. The action is kept in the row because
// --lock-wait is accepted both with --measure and for the window.
struct NumbersCase {
  std::vector<std::string> arguments;
  CommandAction action;
  // 0 means that --runs was not given; it cannot be confused with a given count, since --runs=0 is
  // refused.
  int runs;
  // Empty when --lock-wait was not given, which leaves the choice of a default to the code that
  // uses the options.
  std::optional<std::chrono::milliseconds> lock_wait;
};

void PrintTo(const NumbersCase& c, std::ostream* os) {
  printArguments(c.arguments, os);
}

class CommandLineNumbersTest : public ::testing::TestWithParam<NumbersCase> {};

TEST_P(CommandLineNumbersTest, AreTaken) {
  const NumbersCase& c = GetParam();
  const ParsedCommandLine parsed = parse(c.arguments);
  const auto* usage = std::get_if<UsageError>(&parsed);
  ASSERT_EQ(usage, nullptr) << usage->message;
  const auto& options = std::get<CommandLineOptions>(parsed);
  EXPECT_EQ(options.action, c.action);
  EXPECT_EQ(options.runs, c.runs);
  // Compares two optionals, so a missing wait and a wait of any length are never equal.
  EXPECT_EQ(options.lock_wait, c.lock_wait);
}

using std::chrono::milliseconds;

// Leading zeros do not make a number octal: 007 is 7. Seconds are turned into whole milliseconds
// and rounded up: 1.0015 s is 1001.5 ms and becomes 1002, and 0.0001 s is 0.1 ms and becomes 1. A
// digit may be missing on one side of the point, as in .5 and 5., and a repeated option takes its
// last value.
INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineNumbersTest,
    ::testing::Values(
        NumbersCase{{"--measure"}, A::Measure, 0, std::nullopt},
        NumbersCase{{"--measure", "--runs=1"}, A::Measure, 1, std::nullopt},
        NumbersCase{{"--measure", "--runs=007"}, A::Measure, 7, std::nullopt},
        NumbersCase{{"--measure", "--runs=1000000"}, A::Measure, 1'000'000, std::nullopt},
        NumbersCase{{"--measure", "--save=K", "--lock-wait=0.5"}, A::Measure, 0, milliseconds(500)},
        NumbersCase{{"--lock-wait=30"}, A::OpenWindow, 0, milliseconds(30'000)},
        NumbersCase{{"--lock-wait", "2"}, A::OpenWindow, 0, milliseconds(2'000)},
        NumbersCase{{"--lock-wait=.5"}, A::OpenWindow, 0, milliseconds(500)},
        NumbersCase{{"--lock-wait=5."}, A::OpenWindow, 0, milliseconds(5'000)},
        // In whole milliseconds without a floating-point error: 0.7 is not 700.0000000000001.
        NumbersCase{{"--lock-wait=0.7"}, A::OpenWindow, 0, milliseconds(700)},
        NumbersCase{{"--lock-wait=1.001"}, A::OpenWindow, 0, milliseconds(1'001)},
        // A part of a millisecond counts as one, so that a wait above 0 is never none.
        NumbersCase{{"--lock-wait=1.0015"}, A::OpenWindow, 0, milliseconds(1'002)},
        NumbersCase{{"--lock-wait=0.0001"}, A::OpenWindow, 0, milliseconds(1)},
        NumbersCase{{"--lock-wait=3600"}, A::OpenWindow, 0, milliseconds(3'600'000)},
        NumbersCase{{"--lock-wait=0003600.000"}, A::OpenWindow, 0, milliseconds(3'600'000)},
        NumbersCase{{"--lock-wait=1", "--lock-wait=2"}, A::OpenWindow, 0, milliseconds(2'000)}));

// --jobs as a count, or all of the processors; without it, one copy only.
TEST(CommandLineTest, JobsAreACountOrAll) {
  // In jobs, 0 is what a line without --jobs gives; --jobs=0 is refused elsewhere, so the two do
  // not meet. The word all is stored as the constant kCopiesOnEveryProcessor, and the last row
  // checks that a later count replaces it.
  const struct {
    std::vector<std::string> arguments;
    int jobs;
  } cases[] = {{{"--measure"}, 0},
               {{"--measure", "--jobs=1"}, 1},
               {{"--measure", "--jobs", "16"}, 16},
               {{"--measure", "--jobs=1024"}, 1024},
               {{"--measure", "--jobs=all"}, kCopiesOnEveryProcessor},
               {{"--measure", "--jobs=all", "--jobs=3"}, 3}};
  for (const auto& c : cases) {
    const ParsedCommandLine parsed = parse(c.arguments);
    // The last argument labels a failure, as a loop has no case number of its own. A failed ASSERT
    // ends the test, so the rows after it are not tried.
    ASSERT_TRUE(std::holds_alternative<CommandLineOptions>(parsed)) << c.arguments.back();
    EXPECT_EQ(std::get<CommandLineOptions>(parsed).copies, c.jobs) << c.arguments.back();
  }
}

// --alpha as strtod reads it, exponents and all, above 0 and below 1.
TEST(CommandLineTest, AlphaIsAnyNumberStrtodReadsBetweenZeroAndOne) {
  // The texts cover the forms of strtod: no leading zero, exponents in both cases, a plus sign and
  // hexadecimal, where 0x1p-4 is 1/16 or 0.0625. The plus sign is accepted here although --runs
  // and --lock-wait refuse it.
  const struct {
    std::string alpha;
    double taken;
  } cases[] = {{"0.05", 0.05}, {".01", 0.01},  {"1e-3", 0.001},    {"5E-2", 0.05},
               {"+0.1", 0.1},  {"0.5e0", 0.5}, {"0x1p-4", 0.0625}, {"0.999", 0.999}};
  for (const auto& c : cases) {
    // With --compare the words a and b are accepted as arguments; without such a mode a loose word
    // is refused as unexpected.
    const ParsedCommandLine parsed = parse({"--compare", "--alpha=" + c.alpha, "a", "b"});
    const auto* usage = std::get_if<UsageError>(&parsed);
    ASSERT_EQ(usage, nullptr) << c.alpha << ": " << usage->message;
    // Exact equality of doubles is meant: the literal in the table and the text read by strtod
    // should give the same nearest double, so no tolerance is needed.
    EXPECT_EQ(std::get<CommandLineOptions>(parsed).compare.alpha, c.taken) << c.alpha;
  }
}

// Like badRuns, with the shown form apart from the given one: "\t0.05" must appear as '\0110.05'.
// Both limits are refused, so 0, 1 and 1e0 are bad values.
UsageCase badAlpha(const std::string& alpha, const std::string& shown) {
  return {{"--compare", "--alpha=" + alpha, "a", "b"},
          "invalid significance level '" + shown + "': a number above 0 and below 1, such as 0.05"};
}

// Ends and blanks that strtod would leave unread or skip, and numbers outside (0, 1); 1e-400 is
// below the smallest double, which strtod reads as 0.
INSTANTIATE_TEST_SUITE_P(
    Alphas, CommandLineUsageErrorTest,
    ::testing::Values(badAlpha("0", "0"), badAlpha("1", "1"), badAlpha("1e0", "1e0"),
                      badAlpha("-0.05", "-0.05"), badAlpha("inf", "inf"), badAlpha("nan", "nan"),
                      badAlpha("", ""), badAlpha(" 0.05", " 0.05"), badAlpha("\t0.05", "\\0110.05"),
                      badAlpha("0.05 ", "0.05 "), badAlpha("0,05", "0,05"), badAlpha("5%", "5%"),
                      badAlpha("0.05x", "0.05x"), badAlpha("1e-400", "1e-400")));

// --unit: invocations by default, runs when asked, nothing else.
TEST(CommandLineTest, UnitIsInvocationsOrRuns) {
  // The last row gives --unit twice and must end with the default again, which shows that the
  // later value wins. It also has a single argument after the options, and the parse must accept
  // that.
  const struct {
    std::vector<std::string> arguments;
    CompareUnit unit;
  } cases[] = {{{"--compare", "a", "b"}, CompareUnit::Invocations},
               {{"--compare", "--unit=runs", "a", "b"}, CompareUnit::Runs},
               {{"--compare", "--unit", "runs", "a", "b"}, CompareUnit::Runs},
               {{"--compare", "--unit=runs", "--unit=invocations", "a"}, CompareUnit::Invocations}};
  for (const auto& c : cases) {
    const ParsedCommandLine parsed = parse(c.arguments);
    ASSERT_TRUE(std::holds_alternative<CommandLineOptions>(parsed)) << c.arguments[1];
    // The label is the argument after --compare, the one that tells the rows with --unit apart
    // from the row without it.
    EXPECT_EQ(std::get<CommandLineOptions>(parsed).compare.unit, c.unit) << c.arguments[1];
  }
}

// Option names may be shortened but values may not, so run is not taken for runs. In the second
// row the value is valid and only the mode is wrong.
INSTANTIATE_TEST_SUITE_P(Units, CommandLineUsageErrorTest,
                         ::testing::Values(UsageCase{{"--compare", "--unit=run", "a", "b"},
                                                     "invalid unit 'run': invocations or runs"},
                                           UsageCase{{"--measure", "--unit=runs"},
                                                     "--unit needs --compare"}));

// --warmup apart from --runs, and the exports in the order given.
TEST(CommandLineTest, WarmUpAndExportsAreTakenAsGiven) {
  // A warm-up count of 0 is given on purpose: it differs from the default of 1 checked at the end,
  // so the test would notice a 0 treated as not given. The exports are written both with "=" and
  // as a separate argument.
  const ParsedCommandLine parsed =
      parse({"--measure", "--warmup=0", "--runs=1", "--export-json=-", "--export-csv", "ajot.csv",
             "--export-markdown=raportti.md"});
  const auto* usage = std::get_if<UsageError>(&parsed);
  ASSERT_EQ(usage, nullptr) << usage->message;
  const auto& options = std::get<CommandLineOptions>(parsed);
  EXPECT_EQ(options.warmup_runs, 0);
  EXPECT_EQ(options.runs, 1);
  using Export = std::pair<OutputFormat, std::string>;
  // Vectors compare element by element, so the order is checked as well as the contents. The "-"
  // must be kept as it is; by the usage message of --export-markdown it means standard output.
  EXPECT_EQ(options.exports, (std::vector<Export>{{OutputFormat::Json, "-"},
                                                  {OutputFormat::Csv, "ajot.csv"},
                                                  {OutputFormat::Markdown, "raportti.md"}}));
  // std::get throws if the variant holds a UsageError, so a refused line fails the test here too.
  EXPECT_EQ(std::get<CommandLineOptions>(parse({"--measure"})).warmup_runs, 1);
}

// One accepted line and the renderer it must give; the row without arguments fixes the default,
// Surface.
struct RendererCase {
  std::vector<std::string> arguments;
  WindowRenderer renderer;
};

void PrintTo(const RendererCase& c, std::ostream* os) {
  printArguments(c.arguments, os);
}

class CommandLineRendererTest : public ::testing::TestWithParam<RendererCase> {};

TEST_P(CommandLineRendererTest, IsTaken) {
  const RendererCase& c = GetParam();
  const ParsedCommandLine parsed = parse(c.arguments);
  const auto* usage = std::get_if<UsageError>(&parsed);
  ASSERT_EQ(usage, nullptr) << usage->message;
  EXPECT_EQ(std::get<CommandLineOptions>(parsed).renderer, c.renderer);
}

// --rend is a long enough part of --renderer to be unambiguous, so getopt_long accepts it, value
// and all. The -C after it shows that the parse goes on to the following options.
INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineRendererTest,
    ::testing::Values(RendererCase{{}, WindowRenderer::Surface},
                      RendererCase{{"--renderer=gl"}, WindowRenderer::Gl},
                      RendererCase{{"--renderer", "gl"}, WindowRenderer::Gl},
                      RendererCase{{"--renderer=surface"}, WindowRenderer::Surface},
                      RendererCase{{"--rend=gl", "-C", "x"}, WindowRenderer::Gl},
                      RendererCase{{"--renderer=gl", "--renderer=surface"},
                                   WindowRenderer::Surface}));  // the last one

TEST(CommandLineTest, ASecondParseStartsAfresh) {
  // getopt keeps its place in static state; a parse must not inherit the last one's.
  ASSERT_TRUE(std::holds_alternative<UsageError>(parse({"-C"})));
  // The failed parse had read past -C. A scan that went on from there would meet x alone and
  // report it as an unexpected argument instead of taking it as the folder.
  const ParsedCommandLine parsed = parse({"-C", "x"});
  ASSERT_TRUE(std::holds_alternative<CommandLineOptions>(parsed));
  EXPECT_EQ(std::get<CommandLineOptions>(parsed).folder, "x");
}

TEST(CommandLineTest, VersionNamesTheProgramAndTheProjectVersion) {
  // The macro must be defined as a string literal, since the compiler joins it with the literals
  // on both sides. The line break at the end is part of the expected text.
  EXPECT_EQ(versionText(), "nopeustesti " NOPEUSTESTI_TEST_VERSION "\n");
}

TEST(CommandLineTest, HelpNamesEveryOption) {
  const std::string help = helpText();
  // With 0 as the last position to try, rfind can match only at the very start, so this checks a
  // prefix without searching the rest of the help.
  EXPECT_EQ(help.rfind("Usage: nopeustesti [OPTION]...\n", 0), 0u) << help;
  // The spellings are searched for as they are printed, with the comma and blank between the short
  // and the long form and the name of the value. A new option is covered once its spelling is
  // added to this list.
  for (const char* option :
       {"-C, --directory=DIR", "--data-home", "--lock-wait=SECONDS", "--warmup=N", "--jobs=N",
        "--jobs=all", "--export-json=FILE", "--export-csv=FILE", "--export-markdown=FILE",
        "--renderer=NAME", "--fail-slower=PERCENT", "-h, --help", "-V, --version"}) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
}

// --invocations, --pause and --description: what each takes and what it needs.
INSTANTIATE_TEST_SUITE_P(
    Invocations, CommandLineUsageErrorTest,
    ::testing::Values(
        UsageCase{{"--measure", "--invocations=0"},
                  "invalid number of invocations '0': a whole number from 1 to 1000"},
        UsageCase{{"--measure", "--invocations=1001"},
                  "invalid number of invocations '1001': a whole number from 1 to 1000"},
        UsageCase{{"--measure", "--invocations=-2"},
                  "invalid number of invocations '-2': a whole number from 1 to 1000"},
        UsageCase{{"--measure", "--invocations=3x"},
                  "invalid number of invocations '3x': a whole number from 1 to 1000"},
        UsageCase{{"--invocations=3"}, "--invocations needs --measure"},
        UsageCase{{"--measure", "--invocations=3", "--jobs=2"},
                  "--invocations and --jobs cannot be used together"},
        UsageCase{{"--measure", "--pause=5"}, "--pause needs --invocations"},
        UsageCase{{"--pause=5"}, "--pause needs --measure"},
        UsageCase{{"--measure", "--invocations=2", "--pause=-1"},
                  "invalid pause '-1': seconds from 0 to 86400 (such as 600 or 0.5)"},
        UsageCase{{"--measure", "--invocations=2", "--pause=86400.001"},
                  "invalid pause '86400.001': seconds from 0 to 86400 (such as 600 or 0.5)"},
        UsageCase{{"--measure", "--invocations=2", "--pause=1e3"},
                  "invalid pause '1e3': seconds from 0 to 86400 (such as 600 or 0.5)"},
        UsageCase{{"--measure", "--invocations=2", "--pause="},
                  "invalid pause '': seconds from 0 to 86400 (such as 600 or 0.5)"},
        UsageCase{{"--description=Kone"}, "--description needs --measure"},
        UsageCase{{"--measure", "--description=Kone.A"},
                  "invalid description 'Kone.A': it must not hold , . : ; or characters the "
                  "description entry does not take"},
        UsageCase{{"--measure", "--description=Kone A kahdeskymmenes"},
                  "invalid description 'Kone A kahdeskymmenes': it must be 1 to 20 "
                  "characters long"},
        UsageCase{{"--measure", "--save=Kone A", "--description=Kone B"},
                  "--save='Kone A' and --description='Kone B' name the measurement "
                  "differently"}));

// The values the options of several invocations and of a name take.
TEST(CommandLineTest, InvocationsPauseAndDescriptionAreTaken) {
  // 0 invocations and empty optionals stand for options not given. A pause of 0 is a real value
  // and must come back as 0 ms, not as empty. The letter in the Ty row is two bytes in UTF-8, C3
  // B6, and must be stored as the single byte 94 of code page 437.
  const struct {
    std::vector<std::string> arguments;
    int invocations;
    std::optional<std::chrono::milliseconds> pause;
    std::optional<std::string> description;
    std::optional<std::string> save;
  } cases[] = {
      {{"--measure"}, 0, std::nullopt, std::nullopt, std::nullopt},
      {{"--measure", "--invocations=1"}, 1, std::nullopt, std::nullopt, std::nullopt},
      {{"--measure", "--invocations=1000", "--pause=0"},
       1000,
       milliseconds(0),
       std::nullopt,
       std::nullopt},
      {{"--measure", "--invocations=3", "--pause=0.25"},
       3,
       milliseconds(250),
       std::nullopt,
       std::nullopt},
      {{"--measure", "--invocations=3", "--pause=86400"},
       3,
       milliseconds(86'400'000),
       std::nullopt,
       std::nullopt},
      {{"--measure", "--description=Kone A"}, 0, std::nullopt, "Kone A", std::nullopt},
      // Code page 437, as the save's description.
      {{"--measure", "--description=Ty\xc3\xb6"}, 0, std::nullopt, "Ty\x94", std::nullopt},
      {{"--measure", "--save=Kone", "--description=Kone"}, 0, std::nullopt, "Kone", "Kone"},
      {{"--measure", "--save=Kone"}, 0, std::nullopt, std::nullopt, "Kone"}};
  for (const auto& c : cases) {
    const ParsedCommandLine parsed = parse(c.arguments);
    const auto* usage = std::get_if<UsageError>(&parsed);
    ASSERT_EQ(usage, nullptr) << usage->message;
    const auto& options = std::get<CommandLineOptions>(parsed);
    EXPECT_EQ(options.invocations, c.invocations) << c.arguments.back();
    EXPECT_EQ(options.pause, c.pause) << c.arguments.back();
    EXPECT_EQ(options.description, c.description) << c.arguments.back();
    // The two names are kept apart: --save=Kone alone fills save_description and leaves
    // description empty, and only a line with both options fills both.
    EXPECT_EQ(options.save_description, c.save) << c.arguments.back();
  }
}

}  // namespace
}  // namespace nopeustesti

namespace nopeustesti {
namespace {

// --fail-slower: a percentage with or without its sign, above 0, only with --compare.
TEST(CommandLineTest, FailSlowerIsAPercentageAboveZero) {
  // An empty taken marks a value that must be refused. Nothing stops at 100, so 250% is accepted,
  // but the sign must follow the digits directly and only once. A plus sign and an exponent are
  // refused here although --alpha takes them. The last value is 400 nines, far above the largest
  // double, about 1.8e308.
  const struct {
    std::string value;
    std::optional<double> taken;
  } cases[] = {{"5", 5},    {"5%", 5},     {"2.5", 2.5},  {"0.5%", 0.5},
               {".5", 0.5}, {"5.", 5},     {"100", 100},  {"250%", 250},
               {"0", {}},   {"0%", {}},    {"0.000", {}}, {"-5", {}},
               {"+5", {}},  {" 5", {}},    {"5 ", {}},    {"5 %", {}},
               {"5%%", {}}, {"%", {}},     {"", {}},      {".", {}},
               {"1e1", {}}, {"inf", {}},   {"nan", {}},   {"5x", {}},
               {"5,5", {}}, {"1.2.3", {}}, {"0x10", {}},  {std::string(400, '9'), {}}};
  for (const auto& c : cases) {
    const ParsedCommandLine parsed = parse({"--compare", "--fail-slower=" + c.value, "a", "b"});
    if (c.taken) {
      const auto* usage = std::get_if<UsageError>(&parsed);
      ASSERT_EQ(usage, nullptr) << c.value << ": " << usage->message;
      // Compares optionals, so the field must be filled and hold the same number; 5 and 5% both
      // give 5, not 0.05.
      EXPECT_EQ(std::get<CommandLineOptions>(parsed).compare.fail_slower_pct, c.taken) << c.value;
    } else {
      const auto* usage = std::get_if<UsageError>(&parsed);
      ASSERT_NE(usage, nullptr) << c.value << " was taken";
      // The value goes through quoted() instead of being put between quotes by hand, so the
      // expected text follows the same quoting for each refused value.
      EXPECT_EQ(usage->message, "invalid slowdown " + nopeustesti::quoted(c.value) +
                                    ": a percentage above 0, such as 5 or 5%")
          << c.value;
    }
  }
  // Without the option the field must be empty, which no given value can produce, since 0 is
  // refused.
  const ParsedCommandLine without = parse({"--compare", "a", "b"});
  EXPECT_EQ(std::get<CommandLineOptions>(without).compare.fail_slower_pct, std::nullopt);
}

// The first two rows have a valid percentage, so what is refused is the missing --compare; another
// mode such as --measure does not replace it.
INSTANTIATE_TEST_SUITE_P(
    FailSlower, CommandLineUsageErrorTest,
    ::testing::Values(UsageCase{{"--fail-slower=5"}, "--fail-slower needs --compare"},
                      UsageCase{{"--measure", "--fail-slower=5"}, "--fail-slower needs --compare"},
                      UsageCase{{"--compare", "--fail-slower"},
                                "option '--fail-slower' requires an argument"}));

}  // namespace
}  // namespace nopeustesti
