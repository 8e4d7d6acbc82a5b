#include "launch/command_line.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "text/messages.h"

#include "launch/option_table.h"

#ifndef NOPEUSTESTI_VERSION
#error "NOPEUSTESTI_VERSION comes from the project version in CMakeLists.txt"
#endif

namespace nopeustesti {

namespace {

constexpr std::size_t kTerminalColumns = 80;
// Where a synopsis goes on when it does not fit on one line.
constexpr std::size_t kSynopsisIndent = 28;

// An argument's name in capitals is a word to translate; the others are values as typed.
std::string argumentName(const char* argument) {
  return argument[0] >= 'A' && argument[0] <= 'Z' ? tr(argument) : argument;
}

// One option in a mode's synopsis: "[--runs=N]", "[-C DIR]".
std::string synopsisItem(const OptionRow& row) {
  // Appended a piece at a time: GCC 12 takes a literal joined to a temporary string here for
  // an overlapping copy (-Wrestrict) in optimised builds.
  std::string item = "[";
  if (row.short_name != '\0') {
    item += '-';
    item += row.short_name;
    if (row.argument != nullptr) item.append(" ").append(argumentName(row.argument));
  } else {
    item += row.name;
    if (row.argument != nullptr) item.append("=").append(argumentName(row.argument));
  }
  item += ']';
  return item;
}

// The line of a mode and the options that belong to it, in the table's order, wrapped to the
// terminal.
std::string synopsisOf(const char* mode_option, Modes mode, const char* operands) {
  std::vector<std::string> items;
  for (const OptionRow& row : optionTable()) {
    if ((row.modes & mode) == 0 || row.modes == kAllModes) continue;
    if (std::string_view(row.name) != mode_option) items.push_back(synopsisItem(row));
  }
  if (operands != nullptr) items.emplace_back(tr(operands));
  std::string text = tr("  or:  nopeustesti");
  text += std::string(" ") + mode_option;
  std::size_t column = charactersIn(text);
  for (const std::string& item : items) {
    const std::size_t width = charactersIn(item);
    if (column + 1 + width > kTerminalColumns) {
      text += "\n" + std::string(kSynopsisIndent, ' ');
      column = kSynopsisIndent;
    } else {
      text += ' ';
      ++column;
    }
    text += item;
    column += width;
  }
  return text + "\n";
}

}  // namespace

std::string helpText() {
  std::string text = tr("Usage: nopeustesti [OPTION]...\n");
  text += synopsisOf("--measure", kMeasureMode, nullptr);
  text += synopsisOf("--table", kTableMode, nullptr);
  text += synopsisOf("--compare", kCompareMode, N_("EXPORT|FOLDER..."));
  text +=
      tr("Measures how fast the computer does floating-point arithmetic, graphics\n"
         "drawing, program control and text output, in a 640 x 480 window. Saved results\n"
         "are kept in vekaro42.dat in the current directory, or in the folder an option\n"
         "names.\n");
  text += "\n";
  const std::span<const OptionRow> rows = optionTable();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    text += tr(rows[i].help);
    const bool last_export = rows[i].exports && (i + 1 == rows.size() || !rows[i + 1].exports);
    if (last_export) text += tr(kExportsNote);
  }
  text += "\n";
  text +=
      tr("Keys: digits, Up and Down choose in a menu, Enter confirms, Esc ends; Alt+Enter\n"
         "toggles full screen. See nopeustesti(1).\n");
  return text;
}

std::string versionText() {
  return "nopeustesti " NOPEUSTESTI_VERSION "\n";
}

}  // namespace nopeustesti
