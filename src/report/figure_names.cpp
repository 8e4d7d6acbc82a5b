#include "report/figure_names.h"

#include <array>

#include "console/messages.h"
#include "run_data/run_stamps.h"

namespace nopeustesti {

std::string nameOfFigure(int k) {
  static constexpr std::array<const char*, kFigureCount> kNames{
      N_("Phase 1: Calculations"), N_("Phase 2: Graphics drawing"),
      N_("Phase 3: Program execution"), N_("Phase 4: Text writing"), N_("Whole run")};
  return tr(kNames[k]);
}

}  // namespace nopeustesti
