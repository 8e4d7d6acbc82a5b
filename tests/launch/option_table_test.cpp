#include "launch/option_table.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "launch/command_line.h"

namespace nopeustesti {
namespace {

ParsedCommandLine parse(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "nopeustesti");
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  return parseCommandLine(static_cast<int>(arguments.size()), argv.data());
}

// A value each option with an argument takes. An option added to the table without one here
// fails OptionTable.EveryOptionIsRefusedOutsideItsModes, so that its modes are tried.
const std::map<std::string, std::string> kSampleValues = {
    {"--directory", "tulokset"},
    {"--runs", "3"},
    {"--warmup", "0"},
    {"--jobs", "2"},
    {"--save", "Kone"},
    {"--lock-wait", "5"},
    {"--description", "Kone"},
    {"--invocations", "2"},
    {"--pause", "1"},
    {"--export-json", "a.json"},
    {"--export-csv", "a.csv"},
    {"--export-markdown", "a.md"},
    {"--renderer", "gl"},
    {"--alpha", "0.01"},
    {"--sort", "total"},
    {"--unit", "runs"},
    {"--fail-slower", "5"},
    {"--sitting", "900"},
    {"--plot", "kuva.svg"},
};

std::string given(const OptionRow& row) {
  if (row.argument == nullptr) return row.name;
  const auto sample = kSampleValues.find(row.name);
  return sample == kSampleValues.end() ? row.name : std::string(row.name) + "=" + sample->second;
}

// The mode options and the arguments each mode needs besides.
const struct {
  Modes mode;
  std::vector<std::string> arguments;
} kModes[] = {{kWindowMode, {}},
              {kMeasureMode, {"--measure"}},
              {kTableMode, {"--table"}},
              {kCompareMode, {"--compare", "a.json", "b.json"}}};

bool isModeOption(const OptionRow& row) {
  const std::string name = row.name;
  return name == "--measure" || name == "--table" || name == "--compare";
}

// Each option is taken in every mode it belongs to and refused in every other one, except
// --renderer, which the terminal modes take and leave unused.
TEST(OptionTable, EveryOptionIsRefusedOutsideItsModes) {
  for (const OptionRow& row : optionTable()) {
    if (isModeOption(row) || row.modes == kAllModes) continue;
    if (row.argument != nullptr) {
      ASSERT_TRUE(kSampleValues.contains(row.name)) << row.name << " has no sample value here";
    }
    for (const auto& mode : kModes) {
      std::vector<std::string> arguments = {given(row)};
      // --pause goes with --invocations only.
      if (std::string(row.name) == "--pause") arguments.push_back("--invocations=2");
      arguments.insert(arguments.end(), mode.arguments.begin(), mode.arguments.end());
      const ParsedCommandLine parsed = parse(arguments);
      const auto* usage = std::get_if<UsageError>(&parsed);
      const bool belongs = (row.modes & mode.mode) != 0;
      const bool unchecked = std::string(row.name) == "--renderer";
      if (belongs || unchecked) {
        EXPECT_EQ(usage, nullptr) << arguments[0] << " " << mode.mode << ": " << usage->message;
      } else {
        EXPECT_NE(usage, nullptr) << arguments[0] << " was taken in mode " << mode.mode;
      }
    }
  }
}

// A row's help begins with the option as the row describes it: its short name, its name and
// its argument.
TEST(OptionTable, EachHelpLineNamesItsOption) {
  for (const OptionRow& row : optionTable()) {
    const std::string help = row.help;
    std::string start =
        row.short_name != '\0' ? std::string("  -") + row.short_name + ", " : std::string(6, ' ');
    start += row.name;
    if (row.argument != nullptr) start += std::string("=") + row.argument;
    EXPECT_EQ(help.rfind(start, 0), 0u) << help;
    EXPECT_EQ(help.back(), '\n') << help;
    EXPECT_NE(helpText().find(help), std::string::npos) << help;
  }
}

TEST(OptionTable, NamesAreUniqueAndLong) {
  std::set<std::string> names;
  std::set<char> short_names;
  for (const OptionRow& row : optionTable()) {
    EXPECT_EQ(std::string(row.name).rfind("--", 0), 0u) << row.name;
    EXPECT_TRUE(names.insert(row.name).second) << row.name;
    if (row.short_name != '\0') {
      EXPECT_TRUE(short_names.insert(row.short_name).second) << row.short_name;
    }
    EXPECT_NE(row.modes, 0u) << row.name;
    EXPECT_NE(row.set, nullptr) << row.name;
  }
}

// Each format of the exports has one option, the parse puts it in that format, and a refusal
// names the option by the format.
TEST(OptionTable, EachExportFormatHasOneOption) {
  std::map<OutputFormat, int> options_of;
  for (const OptionRow& row : optionTable()) {
    if (!row.exports) continue;
    ++options_of[*row.exports];
    EXPECT_STREQ(exportOptionOf(*row.exports), row.name);
    const ParsedCommandLine parsed = parse({"--measure", std::string(row.name) + "=x"});
    ASSERT_TRUE(std::holds_alternative<CommandLineOptions>(parsed)) << row.name;
    const auto& exports = std::get<CommandLineOptions>(parsed).exports;
    ASSERT_EQ(exports.size(), 1u) << row.name;
    EXPECT_EQ(exports[0].first, *row.exports) << row.name;
    EXPECT_EQ(exports[0].second, "x") << row.name;
  }
  for (const OutputFormat format :
       {OutputFormat::Json, OutputFormat::Csv, OutputFormat::Markdown}) {
    EXPECT_EQ(options_of[format], 1) << static_cast<int>(format);
  }
  EXPECT_EQ(options_of.count(OutputFormat::Text), 0u);
  EXPECT_STREQ(exportOptionOf(OutputFormat::Text), "--export");
}

// Of several options given without their mode, --measure's are named first in the table's
// order (of the exports, the first given), --compare's the last given, as they always were.
TEST(OptionTable, SeveralOutsideTheirModeNameOne) {
  const struct {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{"--pause=1", "--runs=2"}, "--runs needs --measure"},
      {{"--export-csv=b", "--export-json=a", "--invocations=2"}, "--invocations needs --measure"},
      {{"--export-csv=b", "--export-json=a"}, "--export-csv=b needs --measure"},
      {{"--export-markdown=c", "--runs=2", "--export-csv=b"}, "--runs needs --measure"},
      {{"--export-csv", "b"}, "b needs --measure"},
      {{"--plot=a.png", "--alpha=0.1"}, "--alpha needs --compare"},
      {{"--alpha=0.1", "--plot=a.png"}, "--plot needs --compare"},
      {{"--measure", "--no-pool", "--sort=total"}, "--sort needs --compare"},
      {{"--sort=total", "--no-pool", "--sort=given"}, "--sort needs --compare"},
  };
  for (const auto& c : cases) {
    const ParsedCommandLine parsed = parse(c.arguments);
    const auto* usage = std::get_if<UsageError>(&parsed);
    ASSERT_NE(usage, nullptr) << c.message;
    EXPECT_EQ(usage->message, c.message);
  }
}

}  // namespace
}  // namespace nopeustesti

namespace nopeustesti {
namespace {

// The synopsis of a mode in the help: its line and the lines that go on from it.
std::string synopsisOf(const std::string& help, const std::string& mode_option) {
  const std::string start = "  or:  nopeustesti " + mode_option;
  std::size_t at = help.find(start + " ");
  if (at == std::string::npos) return "";
  std::size_t end = help.find('\n', at);
  while (end != std::string::npos && help.compare(end + 1, 29, std::string(28, ' ') + "[") == 0) {
    end = help.find('\n', end + 1);
  }
  return help.substr(at, end - at);
}

// Each terminal mode's synopsis names the options that belong to it and no other.
TEST(OptionTable, EachModesSynopsisNamesItsOptions) {
  const std::string help = helpText();
  for (const auto& [mode_option, mode] : {std::pair<std::string, Modes>{"--measure", kMeasureMode},
                                          {"--table", kTableMode},
                                          {"--compare", kCompareMode}}) {
    const std::string synopsis = synopsisOf(help, mode_option);
    ASSERT_FALSE(synopsis.empty()) << mode_option;
    for (const OptionRow& row : optionTable()) {
      if (row.modes == kAllModes || row.name == mode_option) continue;
      // Joined by append, as GCC 12 takes "[" + a temporary for an overlapping copy.
      const std::string item = row.short_name != '\0' ? std::string("[-").append(1, row.short_name)
                                                      : std::string("[").append(row.name);
      const bool named =
          synopsis.find(item + (row.argument == nullptr ? "]" : "")) != std::string::npos;
      EXPECT_EQ(named, (row.modes & mode) != 0) << mode_option << ": " << row.name;
    }
  }
}

}  // namespace
}  // namespace nopeustesti
