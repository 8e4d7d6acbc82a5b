#include "launch/command_line.h"

#include <span>
#include <string>

#include "launch/option_table.h"

#ifndef NOPEUSTESTI_VERSION
#error "NOPEUSTESTI_VERSION comes from the project version in CMakeLists.txt"
#endif

namespace nopeustesti {

std::string helpText() {
  std::string text =
      tr("Usage: nopeustesti [OPTION]...\n"
         "  or:  nopeustesti --measure [--runs=N] [--warmup=N] [--jobs=N|all] [--json]\n"
         "                            [--export-json=FILE] [--export-csv=FILE]\n"
         "                            [--export-markdown=FILE] [--invocations=K]\n"
         "                            [--pause=SECONDS] [--description=TEXT]\n"
         "                            [--save=DESCRIPTION] [--lock-wait=SECONDS] [-C DIR]\n"
         "  or:  nopeustesti --table [--json] [-C DIR]\n"
         "  or:  nopeustesti --compare [--json] [--alpha=P] [--no-pool] [--sort=total]\n"
         "                            [--unit=runs] [--plot=FILE] [--fail-slower=PERCENT]\n"
         "                            EXPORT|FOLDER...\n"
         "Measures how fast the computer does floating-point arithmetic, graphics\n"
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
