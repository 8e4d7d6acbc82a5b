// The measured times a record keeps: rounded to nearest with as many significant digits as fit
// in a phase column of the comparison table (8 characters with the sign position), at most four.
#include "run_data/precise_seconds.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/headless/headless_platform.h"
#include "results/comparison_table.h"
#include "run_data/program_state.h"
#include "support/results_file.h"
#include "support/screen_reader.h"
#include "support/temp_dir.h"
#include "text/number_format.h"

namespace nopeustesti::testing {
namespace {

struct SavedCase {
  double seconds;
  const char* saved;  // the default number form of the saved value, as the file holds it
};

// From 10 s down to below 1 µs, where the default form switches to the exponent form. Each text
// is the value rounded by hand to the digits that fit.
constexpr SavedCase kSavedCases[] = {
    {1234.5678, " 1235 "},          // four digits, no point
    {12.3456, " 12.35 "},           // four digits
    {9.87654, " 9.877 "},           // halves and above round up
    {0.1029499, " .1029 "},         // below a half rounds down
    {0.0123456, " .01235 "},        // four digits, 7 characters
    {0.00123456, " .001235 "},      // four digits fill the 8 characters: down to 1 ms
    {0.000123456, " .000123 "},     // only three fit
    {0.0000123456, " .000012 "},    // two
    {0.00000123456, " .000001 "},   // one, at 1 µs
    {0.000000123456, " 1.2E-07 "},  // the exponent form: two digits fit again
    {0.09, " .09 "},                // a time of hundredths stays as it was
};

TEST(SavedSeconds, KeepAsManyDigitsAsFitAColumn) {
  for (const SavedCase& c : kSavedCases) {
    const std::string text(defaultNumberForm(savedSeconds(c.seconds)).view());
    EXPECT_EQ(text, c.saved) << c.seconds;
    EXPECT_LE(text.size() - 1, 8u) << c.seconds;  // without its trailing blank
  }
}

// The comparison table shows such a record with every number whole in its own column: a longer
// one would have its end overwritten by the next column's sign blank.
TEST(SavedSeconds, ShowWholeInTheComparisonTable) {
  TempDir dir;
  const PhaseTimes times =
      savedPhaseTimes({0.0123456, 0.00123456, 0.0000123456, 0.000000123456, 0.0137});
  RecordLines lines{"Mitattu", {}};
  for (int k = 0; k <= kPhaseCount; ++k) {
    lines.numbers[k] = std::string(defaultNumberForm(times.seconds[k]).view());
  }
  dir.write("vekaro42.dat", resultsFileBytes({lines}));

  HeadlessPlatform platform;
  ProgramState state(platform, dir.path());
  state.console.enterGraphicsMode();
  showComparisonTable(state);
  drawTablePage(state);
  const Framebuffer& fb = state.console.framebuffer();
  EXPECT_EQ(readText(fb, 5, 22, 32), " .01235  .001235 .000012 1.2E-07");
  EXPECT_EQ(readText(fb, 5, 58, 5), " 0.01");  // the total in the picture "##.##"
}

}  // namespace
}  // namespace nopeustesti::testing
