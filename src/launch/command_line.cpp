#include "launch/command_line.h"

#include <getopt.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "launch/option_rules.h"
#include "launch/option_table.h"
#include "launch/option_values.h"
#include "text/messages.h"

namespace nopeustesti {

namespace {

// Long options without a short form are told apart by values beyond any character.
constexpr int kFirstLongValue = 256;

struct GetoptArrays {
  std::vector<option> long_options;
  std::string short_options;
};

// getopt_long's arrays, read from the option table. The leading ':' of the short options makes
// getopt_long report a missing argument as ':' and print nothing itself.
GetoptArrays getoptArrays() {
  GetoptArrays arrays{{}, ":"};
  for (const OptionRow& row : optionTable()) {
    const int has_argument = row.argument != nullptr ? required_argument : no_argument;
    const int value =
        row.short_name != '\0' ? row.short_name : kFirstLongValue + static_cast<int>(indexOf(row));
    arrays.long_options.push_back({row.name + 2, has_argument, nullptr, value});
    if (row.short_name != '\0') {
      arrays.short_options += row.short_name;
      if (row.argument != nullptr) arrays.short_options += ':';
    }
  }
  arrays.long_options.push_back({nullptr, 0, nullptr, 0});
  return arrays;
}

// The row of what getopt_long returned; nullptr for none of them.
const OptionRow* rowOf(int value) {
  for (const OptionRow& row : optionTable()) {
    if (row.short_name != '\0' ? value == row.short_name
                               : value == kFirstLongValue + static_cast<int>(indexOf(row))) {
      return &row;
    }
  }
  return nullptr;
}

// An argument as a message names it.
UsageError unknownOption(int argc, char* argv[]) {
  // The element getopt_long stopped at; for a short option in a cluster (-xh) it is the
  // cluster, so the character is named instead.
  const char* argument = optind > 0 && optind <= argc ? argv[optind - 1] : "";
  const bool long_form = std::strncmp(argument, "--", 2) == 0;
  // getopt_long sets optopt to the option's value when a known long option was given an argument
  // it does not take, and to 0 when it does not know the name: --table=x gets this message,
  // --tabel the next one.
  if (long_form && optopt != 0) {
    return {formatted(tr("option %s doesn't allow an argument"), quoted(argument).c_str())};
  }
  if (long_form || optopt == 0) {
    return {formatted(tr("unrecognized option %s"), quoted(argument).c_str())};
  }
  return {formatted(tr("invalid option -- %s"),
                    quoted(std::string(1, static_cast<char>(optopt))).c_str())};
}

// The arguments after the options: the exports and folders of --compare, and nothing else.
std::optional<UsageError> takeArguments(int argc, char* argv[], ParseState& state) {
  if ((state.selected & kCompareMode) != 0) {
    for (int at = optind; at < argc; ++at) state.options.compare.paths.emplace_back(argv[at]);
    if (state.options.compare.paths.empty()) {
      return UsageError{tr("--compare needs the exports to compare, or folders of them")};
    }
  } else if (optind < argc) {
    return UsageError{formatted(tr("unexpected argument %s"), quoted(argv[optind]).c_str())};
  }
  return std::nullopt;
}

}  // namespace

ParsedCommandLine parseCommandLine(int argc, char* argv[]) {
  static const GetoptArrays arrays = getoptArrays();
  ParseState state;
  // 0 rather than 1 resets getopt's inner state, so that a second parse starts afresh.
  optind = 0;
  opterr = 0;
  for (int order = 1;; ++order) {
    const int value =
        getopt_long(argc, argv, arrays.short_options.c_str(), arrays.long_options.data(), nullptr);
    if (value == -1) break;
    // An argument given to a long option that takes none is a '?' to glibc's getopt_long and a
    // ':' to the BSD one of mingw-w64, as a missing argument is: the '=' tells them apart.
    const bool argument_given = value == ':' && std::strncmp(argv[optind - 1], "--", 2) == 0 &&
                                std::strchr(argv[optind - 1], '=') != nullptr;
    if (value == ':' && !argument_given) {
      return UsageError{
          formatted(tr("option %s requires an argument"), quoted(argv[optind - 1]).c_str())};
    }
    const OptionRow* row = rowOf(value);
    if (row == nullptr) return unknownOption(argc, argv);
    const std::size_t i = indexOf(*row);
    if (state.given[i] == nullptr) {
      state.given[i] = argv[optind - 1];
      state.first_order[i] = order;
    }
    state.last_order[i] = order;
    if (auto refused = row->set({*row, optarg, argv[optind - 1]}, state)) return *refused;
    const CommandAction action = state.options.action;
    if (action == CommandAction::ShowHelp || action == CommandAction::ShowVersion) {
      return state.options;
    }
  }
  if (auto refused = takeArguments(argc, argv, state)) return *refused;
  if (auto broken = brokenRule(state)) return *broken;
  return finishedOptions(std::move(state));
}

}  // namespace nopeustesti
