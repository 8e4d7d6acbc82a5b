#include "shell/highlight_menu.h"

#include <string>

namespace nopeustesti {

namespace {

constexpr char kEnter = 13;
constexpr char kEsc = 27;

void drawItems(Console& console, const HighlightMenu& menu, int selection) {
  for (int k = 1; k <= menu.itemCount; ++k) {
    console.setColor(k == selection ? menu.highlightColour : menu.normalColour);
    console.locate(menu.items[k - 1].row, menu.column);
    console.printText(menu.items[k - 1].text, LineEnd::Yes);
  }
}

bool isExtendedKey(const std::string& key, char scan_code) {
  return key.size() == 2 && key[0] == '\0' && key[1] == scan_code;
}

}  // namespace

int chooseFromMenu(Console& console, const HighlightMenu& menu, int& selection) {
  const int n = menu.itemCount;
  for (;;) {
    drawItems(console, menu, selection);
    const std::string key = console.waitKey();
    // The tests follow one another, each on the selection the previous one left.
    if (key.size() == 1 && key[0] >= '1' && key[0] < '1' + n) selection = key[0] - '0';
    if (isExtendedKey(key, 'P')) ++selection;
    if (isExtendedKey(key, 'H')) --selection;
    if (selection == 0) selection = n;
    if (selection == n + 1) selection = 1;
    if (key.size() == 1 && key[0] == kEsc) {
      if (selection == n) return n;
      selection = n;
    }
    if (key.size() == 1 && key[0] == kEnter) return selection;
  }
}

}  // namespace nopeustesti
