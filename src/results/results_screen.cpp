/*
 * Shows the finished run's times, asks whether to save them and, on yes, takes a description key
 * by key. The times are worked out from the state's stamps on arrival and kept in the state, where
 * the save finds them beside the description. Answering no, or leaving the entry with Esc, goes
 * past the save and leaves the state's description as it was.
 */
#include "results/results_screen.h"

#include "run_data/description_rule.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "console/keys.h"
#include "run_data/phase_times.h"

namespace nopeustesti {

namespace {

void showTimes(Console& console, const PhaseTimes& times) {
  // Paired by index with PhaseTimes::seconds, so the order must stay the same: the four phases,
  // then the whole run.
  constexpr std::array<std::string_view, kPhaseCount + 1> kLabels{
      "Vaihe 1, laskunopeus:           ", "Vaihe 2, grafiikanpiirtonopeus: ",
      "Vaihe 3, ohjelmansuoritusnopeus:", "Vaihe 4, tekstinkirjoitusnopeus:",
      "Koko testi:                     "};
  console.printText("Testi suoritettu! Testin tulokset n\x84kyv\x84t alhaalla:", LineEnd::Yes);
  console.printText("", LineEnd::Yes);
  console.printText("", LineEnd::Yes);
  console.printText("Seuraavat ajat kuluivat testin suorittamiseen:", LineEnd::Yes);
  for (std::size_t k = 0; k < kLabels.size(); ++k) {
    console.printText(kLabels[k], LineEnd::No);
    console.printNumber(times.seconds[k], LineEnd::No);
    console.printText("sek", LineEnd::Yes);
  }
  console.printText("", LineEnd::Yes);
}

// True when the user wants to save, false for no. Every other key is thrown away.
bool askToSave(Console& console) {
  for (;;) {
    const std::string key = console.waitKey();
    if (isKey(key, 'k') || isKey(key, 'K')) return true;
    if (isKey(key, 'e') || isKey(key, 'E')) return false;
  }
}

// The description typed by the user, or nothing when the entry is left with Esc.
std::optional<std::string> enterDescription(Console& console) {
  std::string description;
  for (;;) {
    console.setColor(14);
    console.locate(14, 10);
    console.printText(description, LineEnd::No);
    console.setColor(12);
    // The blanks wipe what a longer text left behind: when "ABC_" shrinks to "AB_", the old mark
    // stands one column past the new one, under the first blank.
    console.printText("_  ", LineEnd::Yes);

    const std::string key = console.waitKey();
    // Enter on an empty description does not end the entry, so the save is not reached without
    // one.
    if (isKey(key, kEnterByte) && !description.empty()) return description;
    if (isKey(key, kBackspaceByte) && !description.empty()) description.pop_back();
    if (isKey(key, kEscByte)) return std::nullopt;
    // Extended keys are two bytes, starting with 0: never a character of the description.
    if (key.size() == 1 && descriptionEntryTakes(static_cast<unsigned char>(key[0])) &&
        description.size() < kMaxDescriptionLength) {
      // At 20 characters a further one is dropped and the loop goes on waiting.
      description += key;
    }
  }
}

}  // namespace

Screen showResults(ProgramState& state) {
  Console& console = state.console;
  console.clearScreen();
  state.times = computePhaseTimes(state.stamps);
  // The last phase leaves colour 10, in which the whole screen is written.
  showTimes(console, state.times);
  console.locate(10, 5);
  console.printText("Haluatko tallentaa tuloksesi? (K/E)", LineEnd::Yes);

  if (!askToSave(console)) return Screen::ComparisonTable;
  console.setColor(14);
  // The question starts in column 5 and its "K" is the 32nd character, so column 36 rewrites that
  // letter in colour 14 as the chosen answer.
  console.locate(10, 36);
  console.printText("K", LineEnd::Yes);
  console.setColor(10);
  console.locate(12, 5);
  console.printText("Kirjoita kuvaus koneestasi (max 20 kirjainta):", LineEnd::Yes);
  console.locate(13, 5);
  console.printText("(esim. nimi, merkki, malli, omistaja)", LineEnd::Yes);

  const std::optional<std::string> description = enterDescription(console);
  if (!description) return Screen::ComparisonTable;
  state.description = *description;
  console.setColor(14);
  console.locate(14, 10);
  console.printText(state.description, LineEnd::No);
  // Covers the entry's mark and its two blanks.
  console.printText("   ", LineEnd::Yes);
  return Screen::Save;
}

}  // namespace nopeustesti
