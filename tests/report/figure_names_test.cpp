#include "report/figure_names.h"

#include <set>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "run_data/run_stamps.h"

namespace nopeustesti::testing {
namespace {

TEST(FigureNames, NameEachFigureApart) {
  std::set<std::string> names;
  for (int k = 0; k < kFigureCount; ++k) names.insert(nameOfFigure(k));
  EXPECT_EQ(names.size(), static_cast<std::size_t>(kFigureCount));
  EXPECT_EQ(nameOfFigure(0), "Phase 1: Calculations");
  EXPECT_EQ(nameOfFigure(kPhaseCount), "Whole run");
}

// Past the figures on either side the lookup throws instead of reading past its names.
TEST(FigureNames, RefuseAFigureThatIsNotThere) {
  for (const int k : {-1, kFigureCount, kFigureCount + 1}) {
    EXPECT_THROW(nameOfFigure(k), std::out_of_range) << k;
  }
}

}  // namespace
}  // namespace nopeustesti::testing
