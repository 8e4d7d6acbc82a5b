/*
 * Saves the finished run as one record and shows the outcome on the screen, with the details going
 * to stderr. A failed save leads on to the comparison table just as a successful one does.
 */
#include "results/save_result.h"

#include <cstdio>

#include "run_data/record_save.h"

namespace nopeustesti {

namespace {

void reportSuccess(Console& console) {
  console.setColor(10);
  console.locate(16, 15);
  console.printText("Tulokset tallennettu!", LineEnd::Yes);
  console.waitKey();
}

void reportFailure(Console& console) {
  console.setColor(10);
  console.locate(16, 15);
  console.printText("Tuloksia ei tallennettu!", LineEnd::Yes);
  console.locate(17, 10);
  console.printText("Varmista, etteiv\x84t tiedostot ole kirjoitussuojattuja", LineEnd::Yes);
  console.locate(18, 10);
  console.printText("tai ettei ohjelmaa ajeta esim. cd-levylt\x84!", LineEnd::Yes);
  console.waitKey();
}

}  // namespace

Screen saveResult(ProgramState& state) {
  Console& console = state.console;
  const SaveReport report = saveRecord(state.files, {state.description, state.times});
  // Called after a success too: a saved record still carries a message when its folder could not
  // be synced.
  tellAboutSave(report, state.files.folder(), state.shown_folder, stderr);
  if (report.saved) {
    reportSuccess(console);
  } else {
    reportFailure(console);
  }
  return Screen::ComparisonTable;
}

}  // namespace nopeustesti
