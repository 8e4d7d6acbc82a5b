#pragma once

#include <array>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "console/framebuffer.h"
#include "support/expected_screens.h"

namespace nopeustesti::testing {

// The comparison table's page as the screen shows it, for the tests of the table and of the
// screens around it.

// What row j shows for record n of koneRecords(), columns 1 to 62.
std::string koneRowText(int n);

// The text row of record row j (1 to 13) of the table page.
inline int tableRow(int j) {
  return 4 + j;
}

// Row j as the table writes it, columns 1 to 62: the description, the four phase times at
// columns 22, 30, 38 and 46, the minutes at 54 (empty text for none) and the seconds at 58.
std::string expectedRowText(std::string_view description, const std::array<std::string, 4>& phases,
                            std::string_view minutes, std::string_view seconds);

// Every pixel of record row j from x = from_x to the right edge: yellow exactly in the bar's box
// (x from min(530, bar_end) to max(530, bar_end), clipped to the screen; y from 16j + 49 to
// 16j + 61), black everywhere else.
::testing::AssertionResult barIs(const Framebuffer& fb, int j, int bar_end, int from_x = 504);

// Nothing at all drawn on record row j.
bool rowIsBlank(const Framebuffer& fb, int j);

// Record row j has all its parts: a description in colour 10, phase times in 12, the seconds in
// 14 and the bar's left end at x = 530.
bool rowIsComplete(const Framebuffer& fb, int j);

// The number of complete record rows counted from the top of the page, provided every row after
// them is blank; -1 when a row is drawn in part or rows are missing in between.
int wholeRowsFromTop(const Framebuffer& fb);

// The title, headings, rule and legend (tableFixedTexts()), each at its place in its colour.
::testing::AssertionResult fixedTableTextsShown(const Framebuffer& fb);

// The restart menu's title and items (restartMenuTexts()) and nothing else left of the legend.
::testing::AssertionResult restartMenuShown(const Framebuffer& fb, int highlighted);

}  // namespace nopeustesti::testing
