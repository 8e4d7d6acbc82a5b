#pragma once

namespace nopeustesti {

// The screens of the program. Each screen function draws its screen, handles its keys and
// returns the screen that follows; no screen returns to the one that entered it.
enum class Screen {
  MainMenu,
  Run,
  Results,
  Save,
  ComparisonTable,
  TablePage,
  ScrollTable,
  RestartMenu,
  End,
};

}  // namespace nopeustesti
