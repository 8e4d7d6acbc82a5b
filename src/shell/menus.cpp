/*
 * Describes the two menus as constant tables and turns the item number that chooseFromMenu returns
 * into the next screen. The quit item must stay last in each table, because Esc goes to the last
 * item.
 */
#include "shell/menus.h"

#include "shell/highlight_menu.h"

namespace nopeustesti {

namespace {

constexpr HighlightMenu kMainMenu{
    .items = {{{"1. Aloita testi", 16},
               {"2. N\x84yt\x84 aikaisemmat tulokset", 17},
               {"3. Lopeta ohjelma", 18}}},
    .itemCount = 3,
    .column = 20,
    .highlightColour = 14,
    .normalColour = 4,
};

// The array has room for three items; the count of 2 keeps the blank third one from being drawn or
// chosen.
constexpr HighlightMenu kRestartMenu{
    .items = {{{"1. K\x84ynnist\x84 testi uudelleen.", 23}, {"2. Lopeta ohjelma", 24}, {"", 0}}},
    .itemCount = 2,
    .column = 10,
    .highlightColour = 14,
    .normalColour = 2,
};

}  // namespace

Screen mainMenu(ProgramState& state) {
  int selection = 1;
  switch (chooseFromMenu(state.console, kMainMenu, selection)) {
    case 1:
      return Screen::Run;
    case 2:
      return Screen::ComparisonTable;
    // Item 3, whether chosen by Enter or by Esc, ends the program.
    default:
      return Screen::End;
  }
}

Screen restartMenu(ProgramState& state) {
  Console& console = state.console;
  console.setColor(10);
  console.locate(21, 5);
  console.printText("Valitse taas:", LineEnd::Yes);
  // The menu is left by choosing item 1 or by ending the program, so it opens on item 1 every
  // time.
  int selection = 1;
  return chooseFromMenu(console, kRestartMenu, selection) == 1 ? Screen::Run : Screen::End;
}

}  // namespace nopeustesti
