#include "bench/phase_screen.h"

#include <array>
#include <string_view>

namespace nopeustesti {

namespace {

struct PhaseHeader {
  std::string_view line1;
  std::string_view line2;
  std::string_view line3;
};

constexpr std::array<PhaseHeader, 4> kHeaders{{
    {"Vaihe 1/4:", "Suoritetaan laskutoimituksia...", "                0%"},
    {"Vaihe 2/4:", "Suoritetaan grafiikanpiirtotesti\x84...", "                 %"},
    {"Vaihe 3/4:", "Suoritetaan ohjelmansuoritustesti\x84...", "                 %"},
    {"Vaihe 4/4:", "Suoritetaan tekstinkirjoitustesti\x84...", "                 %"},
}};

}  // namespace

void drawPhaseScreen(Console& console, int phase) {
  const PhaseHeader& header = kHeaders.at(phase - 1);
  console.clearScreen();
  // The first phase sets the mode again although it is set: part of its measured time.
  if (phase == 1) console.enterGraphicsMode();
  console.setColor(10);
  console.printText(header.line1, LineEnd::Yes);
  console.printText(header.line2, LineEnd::Yes);
  console.printText(header.line3, LineEnd::Yes);
  // After the text, so that the blanks of the third line do not cover the frame.
  console.drawBox(4, 34, 106, 46, 10);
}

}  // namespace nopeustesti
