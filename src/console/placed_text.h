#pragma once

#include <span>
#include <string_view>

#include "console/console.h"

namespace nopeustesti {

// A fixed text of a screen at its row and column.
struct PlacedText {
  int row;
  int column;
  std::string_view text;
};

// Writes each text at its place, followed by a line end, in the current colour.
inline void printPlacedTexts(Console& console, std::span<const PlacedText> texts) {
  for (const PlacedText& placed : texts) {
    console.locate(placed.row, placed.column);
    console.printText(placed.text, LineEnd::Yes);
  }
}

}  // namespace nopeustesti
