#include "report/figure_names.h"

#include <array>
#include <cstddef>

#include "run_data/run_stamps.h"
#include "text/messages.h"

namespace nopeustesti {

std::string nameOfFigure(int k) {
  static constexpr std::array<const char*, kFigureCount> kNames{
      N_("Phase 1: Calculations"), N_("Phase 2: Graphics drawing"),
      N_("Phase 3: Program execution"), N_("Phase 4: Text writing"), N_("Whole run")};
  // A checked lookup in every build: an index past the figures throws std::out_of_range (a
  // negative one wraps past them too) rather than reading past the names.
  return tr(kNames.at(static_cast<std::size_t>(k)));
}

}  // namespace nopeustesti
