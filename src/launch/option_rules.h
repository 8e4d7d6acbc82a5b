#pragma once

#include <optional>

#include "launch/command_line.h"
#include "launch/option_table.h"

namespace nopeustesti {

// The rules between the options read, in the order they are checked: the first one broken is
// the usage error (two that exclude each other, an option outside the modes it belongs to, a
// description the description entry would refuse). Nothing when the options go together.
std::optional<UsageError> brokenRule(const ParseState& state);

// The options as the modes take them, once every rule holds: the action of the mode given, the
// results folder and the descriptions in code page 437.
CommandLineOptions finishedOptions(ParseState state);

}  // namespace nopeustesti
