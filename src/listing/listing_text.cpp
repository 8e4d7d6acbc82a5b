#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>

#include "listing/listing_writer.h"
#include "report/figure_names.h"
#include "run_data/run_stamps.h"
#include "run_data/table_figures.h"
#include "text/cp437.h"
#include "text/messages.h"
#include "text/number_format.h"
#include "text/terminal_text.h"

namespace nopeustesti {

namespace {

// The bar is as long as the table screen's: 80 pixels there, ten character cells in eighths here.
constexpr int kBarEighths = 80;

// A bar of block characters, length eighths of a character cell.
std::string bar(int eighths) {
  // U+2588 is the full block; U+2589 to U+258F are seven to one eighths of it.
  std::string text;
  for (int cell = 0; cell < eighths / 8; ++cell) appendUtf8(text, 0x2588);
  if (eighths % 8 != 0) appendUtf8(text, static_cast<char32_t>(0x2590 - eighths % 8));
  return text;
}

// A record without a usable total has no speed figure and gets no bar rather than one that runs
// off the line. The fastest speed is that of the first pass; a file changed since may hold a
// faster record, whose bar stays full length.
int barEighths(std::optional<float> speed, float fastest_speed) {
  if (!speed || !(fastest_speed > 0)) return 0;
  const double ratio = std::min(1.0, static_cast<double>(*speed) / fastest_speed);
  return static_cast<int>(std::lround(ratio * kBarEighths));
}

// The columns, in characters: the description, then each phase and the whole run right-aligned
// in a column whose first character keeps them apart, then the bar after two blanks.
constexpr std::size_t kDescriptionColumns = 20;
constexpr std::size_t kPhaseColumns = 9;
constexpr std::size_t kWholeRunColumns = 11;
constexpr std::size_t kBarGap = 2;
constexpr std::size_t kRowColumns = kDescriptionColumns + kPhaseCount * kPhaseColumns +
                                    kWholeRunColumns + kBarGap + kBarEighths / 8;

// The whole run as it was saved. The window saves hundredths, shown as the table screen shows
// them, in minutes and seconds from a minute on; a measurement saves up to four significant
// digits, which a total of under ten seconds keeps below the hundredths (".06442"), and those
// digits are shown as they are, since they are what tells such records apart.
std::string wholeRunText(float total) {
  const NumberText saved = defaultNumberForm(total);
  const std::string_view digits = saved.withoutBlanks();
  const std::size_t point = digits.find('.');
  const bool below_hundredths = digits.find('E') != std::string_view::npos ||
                                (point != std::string_view::npos && digits.size() - point > 3);
  if (below_hundredths) return std::string(digits);
  const auto [minutes, seconds] = minutesAndSeconds(total);
  std::string text(pictureForm("##.##", seconds).withoutBlanks());
  if (minutes != 0) {
    // Seconds under ten take a zero after the minutes: 1:05.25.
    if (text.find('.') < 2) text.insert(0, 2 - text.find('.'), '0');
    text = std::string(pictureForm("###:", minutes).withoutBlanks()) + text;
  }
  return text;
}

// Appends a figure right-aligned to end at the column ends_at. A row that already runs past where
// the figure would start (a description too long for its column) keeps one blank before it, so
// that only as much of the row shifts as has no room.
void appendEndingAt(std::string& row, const std::string& figure, std::size_t ends_at) {
  const std::size_t used = charactersIn(row) + charactersIn(figure);
  row.append(used < ends_at ? ends_at - used : 1, ' ');
  row += figure;
}

class TextListingWriter : public ListingWriter {
 public:
  explicit TextListingWriter(std::FILE* out) : out_(out) {}

  // The headings stand over the columns of the rows, in the user's language, aligned as the
  // figures below them.
  void begin() override {
    std::string heading = paddedToColumns(tr("Machine"), kDescriptionColumns);
    for (int phase = 1; phase <= kPhaseCount; ++phase) {
      heading += alignedRightToColumns(formatted(tr("Phase%d"), phase), kPhaseColumns);
    }
    heading += alignedRightToColumns(tr("Whole run"), kWholeRunColumns);
    heading += std::string(kBarGap, ' ') + tr("Speed ratio");
    std::fprintf(out_, "%s\n%s\n", heading.c_str(), std::string(kRowColumns, '-').c_str());
  }

  // A row in fixed columns: the description, the phases and the whole run right-aligned, the
  // bar from column 70. The description's bytes 1 to 31 are the code page's symbols, as on the
  // screen; a NUL, which would end the row, is escaped. Columns count characters, so a figure or
  // a description that does not fit its column (from a file edited by hand, or a description
  // with escapes) shifts what follows it in its own row, only as far as the room of the next
  // columns does not take it up.
  void row(const ResultRecord& record, std::optional<float> speed, float fastest_speed) override {
    std::string row = paddedToColumns(withControlBytesEscaped(utf8FromCp437(record.description)),
                                      kDescriptionColumns);
    std::size_t ends_at = kDescriptionColumns;
    for (int phase = 1; phase <= kPhaseCount; ++phase) {
      ends_at += kPhaseColumns;
      appendEndingAt(row, std::string(defaultNumberForm(record.times.phase(phase)).withoutBlanks()),
                     ends_at);
    }
    ends_at += kWholeRunColumns;
    appendEndingAt(row, wholeRunText(record.times.total()), ends_at);
    row += std::string(kBarGap, ' ');
    std::fprintf(out_, "%s\n", (row + bar(barEighths(speed, fastest_speed))).c_str());
  }

  void end() override {
    std::string legend = "(";
    for (int phase = 1; phase <= kPhaseCount; ++phase) {
      legend += nameOfFigure(phase - 1);
      legend += phase == kPhaseCount ? ")\n" : ", ";
    }
    std::fputs(legend.c_str(), out_);
  }

 private:
  std::FILE* out_;
};

}  // namespace

std::unique_ptr<ListingWriter> textListingWriter(std::FILE* out) {
  return std::make_unique<TextListingWriter>(out);
}

}  // namespace nopeustesti
