#include <algorithm>
#include <cmath>
#include <string>

#include "console/cp437.h"
#include "console/messages.h"
#include "console/number_format.h"
#include "console/terminal_text.h"
#include "listing/listing_writer.h"
#include "report/figure_names.h"
#include "run_data/run_stamps.h"
#include "run_data/table_figures.h"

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

class TextListingWriter : public ListingWriter {
 public:
  explicit TextListingWriter(std::FILE* out) : out_(out) {}

  // The headings stand over the columns of the rows, in the user's language.
  void begin() override {
    std::string heading = paddedToColumns(tr("Machine"), 21);
    for (int phase = 1; phase <= kPhaseCount; ++phase) {
      heading += paddedToColumns(formatted(tr("Phase%d"), phase), 8);
    }
    heading += paddedToColumns(tr("Whole run"), 13) + tr("Speed ratio");
    std::fprintf(out_, "%s\n%s\n", heading.c_str(), std::string(78, '-').c_str());
  }

  // A row as the table screen lays it out: the description from column 1, the phases from
  // columns 22, 30, 38 and 46, the total's minutes at 54 and its seconds at 58, the bar from 67.
  // The description's bytes 1 to 31 are the code page's symbols, as on the screen; a NUL, which
  // would end the row, is escaped. Columns count characters, so a description that does not fit
  // its column (a long one from a file edited by hand, or one with escapes) shifts only what
  // follows it in its own row.
  void row(const ResultRecord& record, std::optional<float> speed, float fastest_speed) override {
    std::string row =
        paddedToColumns(withControlBytesEscaped(utf8FromCp437(record.description)), 21);
    for (int phase = 1; phase <= kPhaseCount; ++phase) {
      row = paddedToColumns(row + std::string(defaultNumberForm(record.times.phase(phase)).view()),
                            21 + 8 * phase);
    }
    row = paddedToColumns(row, 53);
    const auto [minutes, seconds] = minutesAndSeconds(record.times.total());
    row += minutes != 0 ? std::string(pictureForm("###:", minutes).view()) : "    ";
    row += std::string(pictureForm("##.##", seconds).view());
    row = paddedToColumns(row, 66);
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
