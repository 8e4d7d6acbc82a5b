#include "results/comparison_table.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "console/keys.h"
#include "console/placed_text.h"

#include "run_data/phase_names.h"
#include "run_data/result_record.h"
#include "run_data/table_figures.h"

namespace nopeustesti {

namespace {

constexpr std::array<PlacedText, 8> kTableTexts{{
    {3, 1, "Koneen nimi"},
    {3, 22, "Vaihe1"},
    {3, 30, "Vaihe2"},
    {3, 38, "Vaihe3"},
    {3, 46, "Vaihe4"},
    {3, 54, "Koko testi"},
    {3, 67, "Nopeussuhde"},
    {4, 1, "------------------------------------------------------------------------------"},
}};

constexpr int kBarLeftPx = 530;
constexpr int kBarLengthPx = 80;

void drawFixedTexts(Console& console) {
  console.setColor(10);
  console.printText("Tallennettujen tulosten vertailutaulukko:", LineEnd::Yes);
  printPlacedTexts(console, kTableTexts);
  // The legend under the rows: the phases' names from row 22, column 50, together one
  // parenthesis that explains the headings "Vaihe1" to "Vaihe4".
  for (int phase = 1; phase <= kPhaseCount; ++phase) {
    std::string line(phase == 1 ? "(" : " ");
    line += kPhaseNames[phase - 1];
    if (phase == kPhaseCount) line += ')';
    console.locate(21 + phase, 50);
    console.printText(line, LineEnd::Yes);
  }
}

// Row j of the page, from a record read whole; with a bar only when the record has a speed
// figure, and then a reference to scale it to. The bar's end is worked out first, so that a
// record whose figures cannot be drawn leaves nothing of its row on the screen.
void drawRecordRow(Console& console, int j, const ResultRecord& record, std::optional<float> speed,
                   std::optional<float> reference_speed) {
  std::optional<float> bar_end;
  if (speed && reference_speed) {
    bar_end = static_cast<float>(kBarLeftPx + Extended{*speed} * kBarLengthPx / *reference_speed);
    wholeNumber(*bar_end);
  }
  const int row = 4 + j;

  console.setColor(10);
  console.locate(row, 1);
  console.printText(record.description, LineEnd::Yes);

  console.setColor(12);
  for (int phase = 1; phase <= kPhaseCount; ++phase) {
    console.locate(row, 14 + 8 * phase);
    console.printNumber(record.times.phase(phase), LineEnd::Yes);
  }

  console.setColor(14);
  console.locate(row, 54);
  const auto [minutes, seconds] = minutesAndSeconds(record.times.total());
  if (minutes != 0) console.printUsing("###:", minutes);
  console.locate(row, 58);
  console.printUsing("##.##", seconds);

  if (bar_end) console.fillBox(kBarLeftPx, 16 * j + 49, *bar_end, 16 * j + 61);
}

}  // namespace

Screen showComparisonTable(ProgramState& state) {
  FileChannels& files = state.files;
  TableState& table = state.table;
  table.pageFull = false;
  table.scrollOffset = 0;
  try {
    files.openFile(kResultsFileName, kReadChannel, FileMode::Input);
    // The count ends at the first read that fails: the number behind the end marker, or the
    // end of a file that has no marker.
    table.recordCount = 0;
    for (;;) {
      readRecord(files, kReadChannel);
      ++table.recordCount;
    }
  } catch (const Failure&) {
  }
  files.closeFile(kReadChannel);
  return Screen::TablePage;
}

Screen drawTablePage(ProgramState& state) {
  Console& console = state.console;
  FileChannels& files = state.files;
  TableState& table = state.table;
  console.clearScreen();
  drawFixedTexts(console);
  try {
    files.openFile(kResultsFileName, kReadChannel, FileMode::Input);
    console.setColor(12);
    // The speed of the page's first row with a usable total, to which every bar of the page is
    // scaled; rows above that row have no bar either.
    std::optional<float> reference_speed;
    if (table.pageFull) {
      for (int skipped = 0; skipped < table.scrollOffset; ++skipped) {
        readRecord(files, kReadChannel);
      }
    }
    for (int j = 1; j <= kTableRowsPerPage; ++j) {
      const ResultRecord record = readRecord(files, kReadChannel);
      const std::optional<float> speed = usableSpeedFigure(record.times);
      if (!reference_speed) reference_speed = speed;
      drawRecordRow(console, j, record, speed, reference_speed);
    }
    table.pageFull = true;
  } catch (const Failure&) {
    // The end of the file, damage, or a record whose figures cannot be drawn ends the page
    // where it is.
  }
  files.closeFile(kReadChannel);
  return Screen::ScrollTable;
}

Screen scrollTable(ProgramState& state) {
  Console& console = state.console;
  TableState& table = state.table;
  if (table.pageFull) {
    console.locate(18, 5);
    console.setColor(10);
    console.printText("(Listaa voit vieritt\x84\x84 nuolin\x84pp\x84imist\x84)", LineEnd::Yes);
    const std::string key = console.waitKey();
    const int last_offset = table.recordCount - kTableRowsPerPage;
    if (isExtendedKey(key, ScanCode::Down)) {
      if (++table.scrollOffset > last_offset) table.scrollOffset = last_offset;
      return Screen::TablePage;
    }
    if (isExtendedKey(key, ScanCode::Up)) {
      if (--table.scrollOffset < 0) table.scrollOffset = 0;
      return Screen::TablePage;
    }
  }
  return Screen::RestartMenu;
}

}  // namespace nopeustesti
