/*
 * Draws a menu, waits for a key and moves the caller's selection, over and over until a key
 * chooses an item. Between keys the selection lies from 1 to the item count.
 */
#include "shell/highlight_menu.h"

#include <string>

#include "console/keys.h"

namespace nopeustesti {

namespace {

void drawItems(Console& console, const HighlightMenu& menu, int selection) {
  for (int k = 1; k <= menu.itemCount; ++k) {
    console.setColor(k == selection ? menu.highlightColour : menu.normalColour);
    console.locate(menu.items[k - 1].row, menu.column);
    console.printText(menu.items[k - 1].text, LineEnd::Yes);
  }
}

}  // namespace

int chooseFromMenu(Console& console, const HighlightMenu& menu, int& selection) {
  const int n = menu.itemCount;
  for (;;) {
    drawItems(console, menu, selection);
    const std::string key = console.waitKey();
    // The tests follow one another, each on the selection the previous one left.
    if (key.size() == 1 && key[0] >= '1' && key[0] < '1' + n) selection = key[0] - '0';
    if (isExtendedKey(key, ScanCode::Down)) ++selection;
    if (isExtendedKey(key, ScanCode::Up)) --selection;
    // With three items, Down on 3 gives 4 and wraps to 1; Up on 1 gives 0 and wraps to 3.
    if (selection == 0) selection = n;
    if (selection == n + 1) selection = 1;
    if (isKey(key, kEscByte)) {
      if (selection == n) return n;
      // The first Esc only highlights the quit item; the next one returns it.
      selection = n;
    }
    if (isKey(key, kEnterByte)) return selection;
  }
}

}  // namespace nopeustesti
