/*
 * Gives the screen tests their lists of expected texts with position and colour. The two menus are
 * built on each call because their colours depend on the highlighted item, while the table's texts
 * are constant and shared.
 */
#include "support/expected_screens.h"

namespace nopeustesti::testing {

std::vector<PlacedText> welcomeScreenTexts(int highlighted) {
  // \x84 is the letter ä in code page 437. A hex escape takes in any hex digits after it, so a
  // text with a letter from a to f right behind it must be split into two literals.
  std::vector<PlacedText> texts{
      {3, 15, kWelcomeGreeting, 10},
      {6, 15, "Toivottavasti koneesi osoittautuu nopeammaksi kuin", 10},
      {7, 15, "mit\x84 luulitkaan!", 10},
      {9, 15, "Huomioi, ett\x84 testin tulos ei todellakaan vastaa", 10},
      {10, 15, "koneesi todellista nopeutta, mutta se on silti", 10},
      {11, 15, "suuntaa-antava. Qbasic-ohjelmien suoritusnopeus", 10},
      {12, 15, "voidaan p\x84\x84tell\x84 suoraan testin tuloksesta.", 10},
      {14, 15, "Valitse:", 10},
      {23, 60, "t.Mervo", 10},
  };
  for (int item = 1; item <= 3; ++item) {
    // Items count from 1 and the array from 0: item 2 is text 1, in row 16 + 2 - 1 = 17.
    texts.push_back({kMainMenuFirstRow + item - 1, kMainMenuColumn, kMainMenuItems[item - 1],
                     item == highlighted ? 14 : 4});
  }
  return texts;
}

std::span<const PlacedText> tableFixedTexts() {
  // Static, because the returned span only points at the array, which has to outlive the call.
  static constexpr PlacedText kTexts[] = {
      {1, 1, kTableTitle, 10},
      {3, 1, "Koneen nimi", 10},
      {3, 22, "Vaihe1", 10},
      {3, 30, "Vaihe2", 10},
      {3, 38, "Vaihe3", 10},
      {3, 46, "Vaihe4", 10},
      {3, 54, "Koko testi", 10},
      {3, 67, "Nopeussuhde", 10},
      {4, 1, "------------------------------------------------------------------------------", 10},
      {22, 50, "(Vaihe 1: Laskutoimituksia", 10},
      {23, 50, " Vaihe 2: Grafiikanpiirto", 10},
      {24, 50, " Vaihe 3: Ohjelmansuoritus", 10},
      {25, 50, " Vaihe 4: Tekstinkirjoitus)", 10},
  };
  return kTexts;
}

// A number other than 1 or 2 leaves both items in colour 2.
std::vector<PlacedText> restartMenuTexts(int highlighted) {
  return {
      {21, 5, kRestartMenuTitle, 10},
      {23, 10, kRestartMenuItems[0], highlighted == 1 ? 14 : 2},
      {24, 10, kRestartMenuItems[1], highlighted == 2 ? 14 : 2},
  };
}

}  // namespace nopeustesti::testing
