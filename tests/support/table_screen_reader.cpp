/*
 * Checks the table page and the restart menu by reading the screen back as text, colours and
 * single pixels. Expected rows are built as strings of fixed width, while bars are compared pixel
 * by pixel because they do not follow the text cells. Record rows are numbered from 1, and rowTop
 * and tableRow must agree on where each one lies. The AssertionResult checks stop at the first
 * text that differs, but barIs counts every wrong pixel before it reports.
 */
#include "support/table_screen_reader.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "support/results_file.h"
#include "support/screen_reader.h"

namespace nopeustesti::testing {

namespace {

constexpr int kRowsPerPage = 13;
constexpr int kBarLeft = 530;

int rowTop(int j) {
  // Row 1 starts at y = 64, which is the top of text row 5, the row tableRow(1) gives.
  return 16 * j + 48;
}

}  // namespace

std::string koneRowText(int n) {
  const std::string k = std::to_string(n);
  const int total = 10 * n;
  char minutes[16] = "";
  // Record 7 has a total of 70, shown as "  1:" and "10.00"; record 5 has 50, so the minutes stay
  // empty and the seconds are "50.00".
  if (total >= 60) std::snprintf(minutes, sizeof minutes, "%3d:", total / 60);
  char seconds[16];
  std::snprintf(seconds, sizeof seconds, "%2d.00", total % 60);
  return expectedRowText(
      koneDescription(n),
      {numberText(k), numberText(k + ".5"), " .25 ", numberText(std::to_string(100 + n))}, minutes,
      seconds);
}

std::string expectedRowText(std::string_view description, const std::array<std::string, 4>& phases,
                            std::string_view minutes, std::string_view seconds) {
  std::string row(62, ' ');
  // Writes text over the row from a column counted from 1. Later texts replace earlier ones, so a
  // description longer than 21 characters is overwritten from column 22 on. The resize cuts off
  // whatever runs past column 62, and empty text changes nothing.
  auto place = [&row](int column, std::string_view text) {
    row.replace(static_cast<std::size_t>(column - 1), text.size(), text);
    row.resize(62, ' ');
  };
  place(1, description);
  for (int k = 0; k < 4; ++k) place(22 + 8 * k, phases[k]);
  place(54, minutes);
  place(58, seconds);
  return row;
}

::testing::AssertionResult barIs(const Framebuffer& fb, int j, int bar_end, int from_x) {
  // The bar may run to either side of x = 530 and includes both ends: bar_end = 520 gives x from
  // 520 to 530, and bar_end = 530 a single pixel column.
  const int left = std::clamp(std::min(kBarLeft, bar_end), 0, kScreenWidthPx - 1);
  const int right = std::clamp(std::max(kBarLeft, bar_end), 0, kScreenWidthPx - 1);
  const int top = rowTop(j) + 1;
  const int bottom = rowTop(j) + 13;
  int wrong = 0;
  std::string first;
  for (int y = rowTop(j); y < rowTop(j) + 16; ++y) {
    for (int x = from_x; x < kScreenWidthPx; ++x) {
      const bool in_bar = x >= left && x <= right && y >= top && y <= bottom;
      const int expected = in_bar ? 14 : 0;
      if (fb.at(x, y) != expected) {
        if (wrong++ == 0) {
          // Streamed rather than joined with operator+: GCC 12 at -O2 and above warns of a
          // memcpy overlap in "(" + std::string that cannot happen (-Wrestrict).
          std::ostringstream pixel;
          pixel << "(" << x << "," << y << ") is " << int{fb.at(x, y)} << ", not " << expected;
          first = pixel.str();
        }
      }
    }
  }
  if (wrong == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "row " << j << ": " << wrong << " pixels differ from a bar to x = " << bar_end
         << "; first " << first;
}

bool rowIsBlank(const Framebuffer& fb, int j) {
  for (int y = rowTop(j); y < rowTop(j) + 16; ++y) {
    for (int x = 0; x < kScreenWidthPx; ++x) {
      if (fb.at(x, y) != 0) return false;
    }
  }
  return true;
}

bool rowIsComplete(const Framebuffer& fb, int j) {
  const int row = tableRow(j);
  const int description = textColour(fb, row, 1, 21);
  // An empty description is accepted, but the times must have ink. Columns 54 to 62 cover minutes
  // and seconds together, so the seconds are tested again alone: minutes without seconds would
  // pass the first test. The bar is probed only at x = 530, which belongs to it whatever its
  // length.
  return (description == 10 || description == kBlank) && textColour(fb, row, 22, 32) == 12 &&
         textColour(fb, row, 54, 9) == 14 && textColour(fb, row, 58, 5) == 14 &&
         fb.at(kBarLeft, rowTop(j) + 1) == 14 && fb.at(kBarLeft, rowTop(j) + 13) == 14;
}

int wholeRowsFromTop(const Framebuffer& fb) {
  int complete = 0;
  for (int j = 1; j <= kRowsPerPage; ++j) {
    // A complete row counts only if all rows above it were complete. With rows 1 and 2 complete, 3
    // blank and 4 complete, row 4 finds complete at 2 instead of 3, is not blank either, and gives
    // -1.
    if (rowIsComplete(fb, j) && complete == j - 1) {
      ++complete;
    } else if (!rowIsBlank(fb, j)) {
      return -1;
    }
  }
  return complete;
}

::testing::AssertionResult fixedTableTextsShown(const Framebuffer& fb) {
  // Several texts can share one of the top four rows, so they are first merged into full-width
  // rows. These are compared after the loop, when stray characters between the texts show up as
  // well.
  std::string rows[4] = {std::string(80, ' '), std::string(80, ' '), std::string(80, ' '),
                         std::string(80, ' ')};
  for (const PlacedText& placed : tableFixedTexts()) {
    const int length = static_cast<int>(placed.text.size());
    if (placed.row <= 4) {
      rows[placed.row - 1].replace(static_cast<std::size_t>(placed.column - 1), placed.text.size(),
                                   placed.text);
    } else {
      // The legend runs to the right edge of the screen with nothing behind it.
      std::string expected(placed.text);
      // From the text's column to column 80 there are 81 - column cells; a text at column 65 is
      // padded to 16.
      expected.resize(static_cast<std::size_t>(81 - placed.column), ' ');
      const std::string shown = readText(fb, placed.row, placed.column, 81 - placed.column);
      if (shown != expected) {
        return ::testing::AssertionFailure() << "row " << placed.row << " from column "
                                             << placed.column << " shows \"" << shown << "\"";
      }
    }
    if (textColour(fb, placed.row, placed.column, length) != placed.colour) {
      return ::testing::AssertionFailure()
             << "\"" << placed.text << "\" is not in colour " << placed.colour;
    }
  }
  for (int row = 1; row <= 4; ++row) {
    const std::string shown = readRow(fb, row);
    if (shown != rows[row - 1]) {
      return ::testing::AssertionFailure() << "row " << row << " shows \"" << shown << "\"";
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult restartMenuShown(const Framebuffer& fb, int highlighted) {
  for (const PlacedText& placed : restartMenuTexts(highlighted)) {
    // Nothing else stands on these rows left of the legend.
    std::string expected(static_cast<std::size_t>(placed.column - 1), ' ');
    expected.append(placed.text);
    expected.resize(49, ' ');
    const std::string shown = readText(fb, placed.row, 1, 49);
    if (shown != expected) {
      return ::testing::AssertionFailure() << "row " << placed.row << " shows \"" << shown << "\"";
    }
    // readText ignores colour, so a text that is right but drawn in the wrong colour is caught
    // only here.
    const int colour =
        textColour(fb, placed.row, placed.column, static_cast<int>(placed.text.size()));
    if (colour != placed.colour) {
      return ::testing::AssertionFailure()
             << "row " << placed.row << " is in colour " << colour << ", not " << placed.colour;
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace nopeustesti::testing
