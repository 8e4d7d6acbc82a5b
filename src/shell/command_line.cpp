/*
 * Turns the arguments into either the chosen options or a usage error, and holds the help and
 * version texts. The parser and the error wording share getopt's global variables, so an error
 * must be worded before getopt_long runs again. Rules that concern several options together are
 * checked once the loop has seen them all.
 */
#include "shell/command_line.h"

#include <getopt.h>

#include <cstring>

#ifndef NOPEUSTESTI_VERSION
#error "NOPEUSTESTI_VERSION comes from the project version in CMakeLists.txt"
#endif

namespace nopeustesti {

namespace {

// Long options without a short form get values beyond any character.
constexpr int kDataHomeOption = 256;

// With a null flag getopt_long returns the last value of the row, so --directory and -C reach the
// same case. The row of zeros ends the table.
constexpr option kLongOptions[] = {
    {"directory", required_argument, nullptr, 'C'},
    {"data-home", no_argument, nullptr, kDataHomeOption},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

// The leading ':' makes getopt_long report a missing argument as ':' and print nothing itself.
constexpr const char* kShortOptions = ":C:hV";

// Words the error from optind and optopt as getopt_long left them.
UsageError unknownOption(int argc, char* argv[]) {
  // The element getopt_long stopped at; for a short option in a cluster (-xh) it is the
  // cluster, so the character is named instead.
  const char* argument = optind > 0 && optind <= argc ? argv[optind - 1] : "";
  const bool long_form = std::strncmp(argument, "--", 2) == 0;
  // For --help=x getopt_long sets optopt to the option's value, 'h'; for an unknown long option it
  // leaves 0. That tells an unwanted argument from an unknown name.
  if (long_form && optopt != 0) {
    return {"option '" + std::string{argument} + "' doesn't allow an argument"};
  }
  if (long_form || optopt == 0) return {"unrecognized option '" + std::string{argument} + "'"};
  return {"invalid option -- '" + std::string(1, static_cast<char>(optopt)) + "'"};
}

}  // namespace

ParsedCommandLine parseCommandLine(int argc, char* argv[]) {
  CommandLineOptions options;
  bool directory_given = false;
  bool data_home_given = false;
  // 0 rather than 1 resets getopt's inner state, so that a second parse starts afresh.
  optind = 0;
  opterr = 0;
  for (;;) {
    const int option = getopt_long(argc, argv, kShortOptions, kLongOptions, nullptr);
    if (option == -1) break;
    switch (option) {
      case 'C':
        // A repeated -C replaces the earlier folder.
        options.directory = optarg;
        directory_given = true;
        break;
      case kDataHomeOption:
        data_home_given = true;
        break;
      case 'h':
        // Returns at once, so what follows goes unread: "-h --bad" shows the help, while "--bad
        // -h" is an error.
        options.action = CommandAction::ShowHelp;
        return options;
      case 'V':
        options.action = CommandAction::ShowVersion;
        return options;
      case ':':
        // An argument can be missing only when the option ends the line, so the element before
        // optind is the option itself.
        return UsageError{"option '" + std::string{argv[optind - 1]} + "' requires an argument"};
      default:
        return unknownOption(argc, argv);
    }
  }
  // getopt_long by default moves plain arguments behind the options, so the first one left over
  // stands at optind.
  if (optind < argc) return UsageError{"unexpected argument '" + std::string{argv[optind]} + "'"};
  if (directory_given && data_home_given) {
    return UsageError{"--directory and --data-home cannot be used together"};
  }
  if (directory_given) options.results_folder = ResultsFolder::Given;
  if (data_home_given) options.results_folder = ResultsFolder::DataHome;
  return options;
}

std::string helpText() {
  return "Usage: nopeustesti [OPTION]...\n"
         "Measures how fast the computer does floating-point arithmetic, graphics drawing,\n"
         "program control and text output, in a 640 x 480 window. Saved results are kept in\n"
         "vekaro42.dat in the current directory, or in the folder an option names.\n"
         "\n"
         "  -C, --directory=DIR  keep the results file in DIR (created if missing)\n"
         "      --data-home      keep the results file in $XDG_DATA_HOME/nopeustesti\n"
         "                       (~/.local/share/nopeustesti when XDG_DATA_HOME is not set)\n"
         "  -h, --help           show this help and exit\n"
         "  -V, --version        show the version and exit\n"
         "\n"
         "Keys: digits, Up and Down choose in a menu, Enter confirms, Esc ends; Alt+Enter\n"
         "toggles full screen. See nopeustesti(1).\n";
}

std::string versionText() {
  return "nopeustesti " NOPEUSTESTI_VERSION "\n";
}

}  // namespace nopeustesti
