#include "launch/option_rules.h"

#include <cstring>
#include <string>
#include <string_view>

#include "launch/option_values.h"
#include "run_data/description_rule.h"
#include "text/messages.h"

namespace nopeustesti {

namespace {

using Outcome = std::optional<UsageError>;

bool given(const ParseState& state, std::string_view name) {
  for (const OptionRow& row : optionTable()) {
    if (name == row.name) return state.given[indexOf(row)] != nullptr;
  }
  return false;
}

bool selected(const ParseState& state, Modes mode) {
  return (state.selected & mode) != 0;
}

// The mode given; the window when none is.
Modes modeOf(const ParseState& state) {
  return state.selected == 0 ? kWindowMode : state.selected;
}

UsageError together(const char* one, const char* other) {
  return {formatted(tr("%s and %s cannot be used together"), one, other)};
}

Outcome oneResultsFolder(const ParseState& state) {
  if (given(state, "--directory") && given(state, "--data-home")) {
    return together("--directory", "--data-home");
  }
  return std::nullopt;
}

Outcome oneMode(const ParseState& state) {
  const bool measure = selected(state, kMeasureMode);
  const bool table = selected(state, kTableMode);
  if (measure && table) return together("--measure", "--table");
  if (selected(state, kCompareMode) && (measure || table)) {
    return together("--compare", measure ? "--measure" : "--table");
  }
  return std::nullopt;
}

// The files to compare are named from where the program was started.
Outcome comparedWhereStarted(const ParseState& state) {
  if (!selected(state, kCompareMode)) return std::nullopt;
  if (given(state, "--directory")) return together("--compare", "--directory");
  if (given(state, "--data-home")) return together("--compare", "--data-home");
  return std::nullopt;
}

Outcome comparisonSavesNothing(const ParseState& state) {
  if (!selected(state, kCompareMode)) return std::nullopt;
  if (state.save != nullptr) return together("--compare", "--save");
  if (given(state, "--lock-wait")) return together("--compare", "--lock-wait");
  return std::nullopt;
}

// Each invocation's copies are summed up in its own export only: they cannot be pooled.
Outcome invocationsOfOneCopy(const ParseState& state) {
  if (given(state, "--invocations") && given(state, "--jobs")) {
    return together("--invocations", "--jobs");
  }
  return std::nullopt;
}

// A listing saves nothing, so it has no lock to wait for.
Outcome listingSavesNothing(const ParseState& state) {
  if (selected(state, kTableMode) && given(state, "--lock-wait")) {
    return together("--lock-wait", "--table");
  }
  return std::nullopt;
}

// An option as a message names it: an export with its file, as there are several of them.
const char* spelled(const ParseState& state, const OptionRow& row) {
  return row.exports ? state.given[indexOf(row)] : row.name;
}

// Which of several options given outside their modes a usage error names.
enum class Naming {
  // The first in the table; of the exports, which are named with their files, the first given.
  FirstInTable,
  LastGiven,
};

// An option of the rows whose modes are modes, given outside them; nullptr for none.
const OptionRow* outsideItsModes(const ParseState& state, Modes modes, Naming naming) {
  if ((modeOf(state) & modes) != 0) return nullptr;
  const OptionRow* found = nullptr;
  for (const OptionRow& row : optionTable()) {
    const std::size_t i = indexOf(row);
    if (row.modes != modes || state.given[i] == nullptr) continue;
    if (found == nullptr) {
      found = &row;
      if (naming == Naming::FirstInTable && !row.exports) break;
      continue;
    }
    const std::size_t f = indexOf(*found);
    if (naming == Naming::LastGiven ? state.last_order[i] > state.last_order[f]
                                    : state.first_order[i] < state.first_order[f]) {
      found = &row;
    }
  }
  return found;
}

Outcome onlyCompared(const ParseState& state) {
  const OptionRow* row = outsideItsModes(state, kCompareMode, Naming::LastGiven);
  if (row == nullptr) return std::nullopt;
  return UsageError{formatted(tr("%s needs --compare"), spelled(state, *row))};
}

Outcome onlyMeasured(const ParseState& state) {
  const OptionRow* row = outsideItsModes(state, kMeasureMode, Naming::FirstInTable);
  if (row == nullptr) return std::nullopt;
  return UsageError{formatted(tr("%s needs --measure"), spelled(state, *row))};
}

Outcome onlyInTheTerminal(const ParseState& state) {
  const OptionRow* row = outsideItsModes(state, kTerminalModes, Naming::FirstInTable);
  if (row == nullptr) return std::nullopt;
  return UsageError{tr("--json needs --measure, --table or --compare")};
}

Outcome pauseBetweenInvocations(const ParseState& state) {
  if (given(state, "--pause") && !given(state, "--invocations")) {
    return UsageError{formatted(tr("%s needs --invocations"), "--pause")};
  }
  return std::nullopt;
}

// Refused before anything runs, as the description entry would refuse them.
Outcome descriptionsTaken(const ParseState& state) {
  for (const char* text : {state.save, state.description}) {
    if (text == nullptr) continue;
    if (const Result<std::string> taken = descriptionFromCommandLine(text); !taken) {
      return UsageError{formatted(tr("invalid description %s: %s"), quoted(text).c_str(),
                                  taken.message().c_str())};
    }
  }
  return std::nullopt;
}

// The export and the record name one measurement: two names for it would leave one of them
// wrong, so neither wins.
Outcome oneNameForTheMeasurement(const ParseState& state) {
  if (state.save != nullptr && state.description != nullptr &&
      std::strcmp(state.save, state.description) != 0) {
    return UsageError{formatted(tr("--save=%s and --description=%s name the measurement "
                                   "differently"),
                                quoted(state.save).c_str(), quoted(state.description).c_str())};
  }
  return std::nullopt;
}

constexpr Outcome (*kRules[])(const ParseState&) = {
    oneResultsFolder,     oneMode,
    comparedWhereStarted, comparisonSavesNothing,
    invocationsOfOneCopy, onlyCompared,
    listingSavesNothing,  onlyMeasured,
    onlyInTheTerminal,    pauseBetweenInvocations,
    descriptionsTaken,    oneNameForTheMeasurement,
};

}  // namespace

std::optional<UsageError> brokenRule(const ParseState& state) {
  for (const auto rule : kRules) {
    if (Outcome broken = rule(state)) return broken;
  }
  return std::nullopt;
}

CommandLineOptions finishedOptions(ParseState state) {
  CommandLineOptions& options = state.options;
  // Both were taken by the rules before.
  if (state.save != nullptr) {
    options.save_description = descriptionFromCommandLine(state.save).taken();
  }
  if (state.description != nullptr) {
    options.description = descriptionFromCommandLine(state.description).taken();
  }
  if (selected(state, kMeasureMode)) options.action = CommandAction::Measure;
  if (selected(state, kTableMode)) options.action = CommandAction::ShowTable;
  if (selected(state, kCompareMode)) {
    options.action = CommandAction::Compare;
    options.compare.format = options.format;
  }
  if (given(state, "--directory")) options.results_folder = ResultsFolder::Given;
  if (given(state, "--data-home")) options.results_folder = ResultsFolder::DataHome;
  return std::move(options);
}

}  // namespace nopeustesti
