#pragma once

#include <array>
#include <string_view>

#include "console/console.h"

namespace nopeustesti {

struct MenuItem {
  std::string_view text;
  int row;
};

// A column of numbered items with one highlighted. Digits and the up and down arrows move the
// highlight (wrapping round), Esc moves it to the last item, the quit item, or chooses the quit
// item when it is already highlighted; Enter chooses the highlighted item.
struct HighlightMenu {
  std::array<MenuItem, 3> items;
  int itemCount;
  int column;
  int highlightColour;
  int normalColour;
};

// Runs the menu from the given selection until an item is chosen; returns its number. The
// selection is left on the chosen item.
int chooseFromMenu(Console& console, const HighlightMenu& menu, int& selection);

}  // namespace nopeustesti
