#pragma once

#include <array>
#include <cstddef>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "compare/comparison.h"
#include "compare/figure_verdict.h"
#include "compare/gathered_entries.h"
#include "compare/sittings.h"

namespace nopeustesti {

// An entry's sittings and their levels.
struct EntryInTime {
  std::size_t sittings = 0;
  std::array<LogLevels, kFigureCount> levels;
};

EntryInTime entryInTime(const GatheredEntry& one, double sitting_seconds);

// The spread between sittings of the whole comparison, for the entries that cannot show their
// own. Each entry's levels are worked out again when it is compared rather than kept, as they
// are quick to find and a fleet has many.
std::array<PooledVariance, kFigureCount> comparisonWide(const std::deque<GatheredEntry>& gathered,
                                                        double sitting_seconds);

// The unit a comparison takes its samples in (--unit), and all that depends on it: the test
// each entry takes against the baseline, how a figure is compared by it, the baseline's own
// interval, and the warnings of the unit. One class for each unit: by runs, where each run
// counts alone, or by invocations, by sittings or pair by pair. The comparison hands the
// entries over one at a time, the baseline first, each with its runs and its sittings; the
// unit keeps what it needs of the baseline's for those after it.
class ComparisonUnit {
 public:
  virtual ~ComparisonUnit() = default;

  // The test an entry other than the baseline is compared by, noted in the entry; before its
  // figures, and after the baseline's.
  virtual void chooseTest(ComparisonEntry& entry, const GatheredEntry& one,
                          const EntryInTime& in_time) = 0;
  // The baseline's figure k, its summary given: its own interval against itself.
  virtual void compareBaseline(FigureComparison& figure, std::size_t k,
                               std::span<const double> runs) = 0;
  // Figure k of the entry whose test was chosen last, its summary given, against the
  // baseline's.
  virtual void compare(FigureComparison& figure, std::size_t k, std::span<const double> runs,
                       const FigureComparison& baseline) = 0;
  // The unit's own warnings, in the reports' order, once the entries are compared;
  // untimed_files are each entry's files that leave an invocation without a time stamp.
  virtual void warn(Comparison& comparison,
                    const std::vector<std::vector<std::string>>& untimed_files) const = 0;
};

// The unit the settings ask for, against this baseline, with its levels in time and the
// comparison's spread between sittings; all of them and tables must outlive it.
std::unique_ptr<ComparisonUnit> comparisonUnit(
    const ComparisonSettings& settings, const GatheredEntry& baseline,
    const EntryInTime& baseline_time,
    const std::array<PooledVariance, kFigureCount>& comparison_wide, StatisticsCache& tables);

}  // namespace nopeustesti
