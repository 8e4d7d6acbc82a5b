#pragma once

#include <span>
#include <string_view>
#include <vector>

namespace nopeustesti::testing {

// The program's fixed screen texts, written out here by hand so that neither the unit tests nor
// the end-to-end tests take their expectations from the tables of the code they test. Texts are
// code page 437 bytes.

// A text where a screen shows it: row and column counted from 1, and its colour.
struct PlacedText {
  int row;
  int column;
  std::string_view text;
  int colour;
};

// --- The welcome screen and its main menu ---------------------------------------------------

inline constexpr std::string_view kWelcomeGreeting = "Tervetuloa koneen nopeuden testausohjelmaan.";

// The main menu's items, one a row from kMainMenuFirstRow at kMainMenuColumn.
inline constexpr int kMainMenuFirstRow = 16;
inline constexpr int kMainMenuColumn = 20;
inline constexpr std::string_view kMainMenuItems[] = {
    "1. Aloita testi",
    "2. N\x84yt\x84 aikaisemmat tulokset",
    "3. Lopeta ohjelma",
};

// Every text inside the welcome screen's frame, the main menu's items among them with item
// `highlighted` (1 to 3) in yellow and the others in red.
std::vector<PlacedText> welcomeScreenTexts(int highlighted = 1);

// --- The phase screens --------------------------------------------------------------------------

// Row 1 and row 2 of the screen of phase 1 to 4.
inline constexpr std::string_view kPhaseHeadings[] = {
    "Vaihe 1/4:", "Vaihe 2/4:", "Vaihe 3/4:", "Vaihe 4/4:"};
inline constexpr std::string_view kPhaseCaptions[] = {
    "Suoritetaan laskutoimituksia...",
    "Suoritetaan grafiikanpiirtotesti\x84...",
    "Suoritetaan ohjelmansuoritustesti\x84...",
    "Suoritetaan tekstinkirjoitustesti\x84...",
};

// --- The results screen ------------------------------------------------------------------------

inline constexpr std::string_view kResultsTitle =
    "Testi suoritettu! Testin tulokset n\x84kyv\x84t alhaalla:";
// Row 4, and rows 5 to 9 from column 1 in front of the figures (phase 1 to 4 and the total).
inline constexpr std::string_view kTimesHeading = "Seuraavat ajat kuluivat testin suorittamiseen:";
inline constexpr std::string_view kTimeLabels[] = {
    "Vaihe 1, laskunopeus:           ", "Vaihe 2, grafiikanpiirtonopeus: ",
    "Vaihe 3, ohjelmansuoritusnopeus:", "Vaihe 4, tekstinkirjoitusnopeus:",
    "Koko testi:                     ",
};
// Row 10 from column 5.
inline constexpr std::string_view kSaveQuestion = "Haluatko tallentaa tuloksesi? (K/E)";
// Row 12 from column 5, once the answer is yes.
inline constexpr std::string_view kDescriptionPrompt =
    "Kirjoita kuvaus koneestasi (max 20 kirjainta):";
// The message after a save, row 16 from column 15.
inline constexpr std::string_view kSavedMessage = "Tulokset tallennettu!";
inline constexpr std::string_view kNotSavedMessage = "Tuloksia ei tallennettu!";

// --- The comparison table ----------------------------------------------------------------------

inline constexpr std::string_view kTableTitle = "Tallennettujen tulosten vertailutaulukko:";
// Under a full page, row 18 from column 5.
inline constexpr std::string_view kScrollHint =
    "(Listaa voit vieritt\x84\x84 nuolin\x84pp\x84imist\x84)";

// The title, headings, rule and legend, all in light green.
std::span<const PlacedText> tableFixedTexts();

// The restart menu under the table: its title and its two items, with item `highlighted`
// (1 or 2) in yellow and the other in green.
inline constexpr std::string_view kRestartMenuTitle = "Valitse taas:";
inline constexpr std::string_view kRestartMenuItems[] = {
    "1. K\x84ynnist\x84 testi uudelleen.",
    "2. Lopeta ohjelma",
};
std::vector<PlacedText> restartMenuTexts(int highlighted);

}  // namespace nopeustesti::testing
