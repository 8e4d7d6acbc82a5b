#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>

#include "launch/command_line.h"
#include "report/output_format.h"

namespace nopeustesti {

// The modes an option belongs to, as a set of bits. The window is the mode of no mode option.
using Modes = unsigned;
inline constexpr Modes kWindowMode = 1;
inline constexpr Modes kMeasureMode = 2;
inline constexpr Modes kTableMode = 4;
inline constexpr Modes kCompareMode = 8;
inline constexpr Modes kTerminalModes = kMeasureMode | kTableMode | kCompareMode;
inline constexpr Modes kAllModes = kWindowMode | kTerminalModes;

struct OptionRow;

// What the parse has seen so far. given[i] is how row i was first written on the command line
// ("--export-csv=a.csv"), nullptr while it is not given; first_order[i] and last_order[i]
// count the options up to its first and its last appearance, for the rules that name one of
// several.
struct ParseState {
  CommandLineOptions options;
  Modes selected = 0;  // the mode options given
  std::array<const char*, 32> given{};
  std::array<int, 32> first_order{};
  std::array<int, 32> last_order{};
  const char* save = nullptr;         // --save as given, checked when the parse ends
  const char* description = nullptr;  // --description as given
};

// One option's argument as the parse meets it: value is nullptr for an option of no argument;
// as_given is the element of argv that holds it ("--export-csv=a.csv", or "a.csv" after
// "--export-csv").
struct OptionArgument {
  const OptionRow& row;
  const char* value;
  const char* as_given;
};

// Takes the value into the state; a usage error when the value is not one the option takes.
using OptionSetter = std::optional<UsageError> (*)(const OptionArgument& argument,
                                                   ParseState& state);

// One option of the command line. The parser (getopt_long's arrays), the checks of the modes an
// option belongs to, the export options of each format, the help and the tests of the
// completions and the manual page all read this table.
struct OptionRow {
  const char* name;      // the long name with its "--", as messages name it
  char short_name;       // '\0' for none
  const char* argument;  // its name in the help ("FILE", N_ when in capitals); nullptr: none
  Modes modes;           // where it may be given; the rules hold it there
  OptionSetter set;      //
  const char* help;      // its lines in the help, one msgid (N_) of its own
  std::optional<OutputFormat> exports = std::nullopt;  // the format of an export option
};

// The options in the order of the help.
std::span<const OptionRow> optionTable();

// The row's place in optionTable().
std::size_t indexOf(const OptionRow& row);

// The export option of the format ("--export-csv"); "--export" for a format no option writes.
const char* exportOptionOf(OutputFormat format);

// The help's note on the export options, after the last of them.
extern const char* const kExportsNote;

}  // namespace nopeustesti
