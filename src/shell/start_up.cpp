/*
 * Puts the program in its starting state: a cleared screen in graphics mode, file channels 1 and 2
 * closed, and the welcome texts drawn with a box.
 */
#include "shell/start_up.h"

#include <array>
#include <string_view>

#include "console/placed_text.h"

namespace nopeustesti {

namespace {

// In drawing order: the signature comes before the menu title.
constexpr std::array<PlacedText, 9> kWelcomeTexts{{
    {3, 15, "Tervetuloa koneen nopeuden testausohjelmaan."},
    {6, 15, "Toivottavasti koneesi osoittautuu nopeammaksi kuin"},
    {7, 15, "mit\x84 luulitkaan!"},
    {9, 15, "Huomioi, ett\x84 testin tulos ei todellakaan vastaa"},
    {10, 15, "koneesi todellista nopeutta, mutta se on silti"},
    {11, 15, "suuntaa-antava. Qbasic-ohjelmien suoritusnopeus"},
    {12, 15, "voidaan p\x84\x84tell\x84 suoraan testin tuloksesta."},
    {23, 60, "t.Mervo"},
    {14, 15, "Valitse:"},
}};

}  // namespace

void startUp(ProgramState& state) {
  Console& console = state.console;
  console.clearScreen();
  console.enterGraphicsMode();
  // The same numbers as kReadChannel and kWriteChannel in result_record.h.
  state.files.closeFile(1);
  state.files.closeFile(2);
  drawWelcomeScreen(console);
}

// Neither clears the screen nor enters graphics mode, so a caller other than startUp must have
// seen to both.
void drawWelcomeScreen(Console& console) {
  console.setColor(10);
  console.drawBox(80, 20, 550, 370);
  printPlacedTexts(console, kWelcomeTexts);
}

}  // namespace nopeustesti
