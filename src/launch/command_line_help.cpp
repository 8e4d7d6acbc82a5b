#include "launch/command_line.h"

#include <string>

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
  text +=
      tr("  -C, --directory=DIR  keep the results file in DIR (created if missing)\n"
         "      --data-home      keep the results file in $XDG_DATA_HOME/nopeustesti\n"
         "                       (~/.local/share/nopeustesti when XDG_DATA_HOME is not\n"
         "                       set)\n"
         "      --measure        run the benchmark again and again without a window and\n"
         "                       print each phase's median, minimum, maximum and spread\n"
         "      --runs=N         make N counted runs (default: at least 10 and 2 seconds\n"
         "                       of work)\n"
         "      --warmup=N       make N warm-up runs first, not counted (default: 1)\n"
         "      --jobs=N, --jobs=all  then run N copies at once, or one on each\n"
         "                       processor this process may run on, and tell how the\n"
         "                       machine scales (a save keeps the single copy's median\n"
         "                       run)\n"
         "      --export-json=FILE, --export-csv=FILE, --export-markdown=FILE\n"
         "                       also write the measurement into FILE as JSON, as one CSV\n"
         "                       row per counted run, or as a Markdown table; - is\n"
         "                       standard output, which then carries it instead of the\n"
         "                       report\n"
         "      --save=DESCRIPTION  save the median run's times, to four significant\n"
         "                       digits, into the results file under the description\n"
         "      --lock-wait=SECONDS  wait at most SECONDS (such as 30 or 0.5) for another\n"
         "                       save to finish with the results file (default: 10 in the\n"
         "                       window, 60 with --measure --save)\n"
         "      --renderer=NAME  surface (the default) or gl: how the window is drawn\n"
         "      --table          print the saved results as the comparison table shows\n"
         "                       them\n"
         "      --compare        compare measuring exports (--export-json) of one or more\n"
         "                       machines, the first the baseline; a folder means its\n"
         "                       *.json\n"
         "      --alpha=P        with --compare: the significance level (default 0.05)\n"
         "      --no-pool        with --compare: keep one machine's exports apart\n"
         "      --sort=total     with --compare: fastest first (default: as given)\n"
         "      --unit=runs      with --compare: test every run, not each invocation's\n"
         "                       median (default: invocations); for machines measured\n"
         "                       interleaved at the same moment, as it ignores the drift\n"
         "                       between invocations\n"
         "      --plot=FILE      with --compare: draw a chart in FILE (.png, .svg, .pdf)\n"
         "      --json           with --measure, --table or --compare: print JSON instead\n"
         "  -h, --help           show this help and exit\n"
         "  -V, --version        show the version and exit\n");
  text +=
      tr("      --invocations=K  with --measure: measure in K fresh processes in turn and\n"
         "                       report them together (each with the runs asked for)\n"
         "      --pause=SECONDS  with --invocations: wait so long between them (default 0)\n"
         "      --description=TEXT  with --measure: name the measurement in its report\n"
         "                       and exports (a save uses it)\n");
  text +=
      tr("      --fail-slower=PERCENT  with --compare: exit with status 3 when an entry is\n"
         "                       slower than the baseline by more than PERCENT (5 or 5%)\n"
         "                       in the whole run, its speed ratio's interval and all\n");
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
