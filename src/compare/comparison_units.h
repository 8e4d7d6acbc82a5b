#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

#include "compare/comparison.h"
#include "compare/figure_verdict.h"
#include "compare/gathered_entries.h"
#include "compare/sittings.h"

namespace nopeustesti {

// Each entry's invocations in time, their sittings and the sittings' levels, and the spread
// between sittings of the whole comparison, for the entries that cannot show their own.
struct EntriesInTime {
  std::vector<std::vector<TimedInvocation>> timed;
  std::vector<std::vector<std::vector<std::size_t>>> sittings;
  std::vector<std::array<LogLevels, kFigureCount>> levels;
  std::array<PooledVariance, kFigureCount> comparison_wide;
};

EntriesInTime entriesInTime(const std::vector<MeasurementExport>& exports,
                            const std::vector<GatheredEntry>& gathered, double sitting_seconds);

// The unit a comparison takes its samples in (--unit), and all that depends on it: the test
// each entry takes against the baseline, how a figure is compared by it, the baseline's own
// interval, and the warnings of the unit. One class for each unit: by runs, where each run
// counts alone, or by invocations, by sittings or pair by pair. The entries' runs are gathered
// by the comparison; the unit keeps what it needs of the baseline's before the entries are
// compared. Entry 0 is the baseline.
class ComparisonUnit {
 public:
  virtual ~ComparisonUnit() = default;

  // The test entry e (not the baseline) is compared by, noted in the entry; before its figures.
  virtual void chooseTest(ComparisonEntry& entry, std::size_t e) = 0;
  // The baseline's figure k from its runs: its summary, and its own interval against itself.
  virtual void compareBaseline(FigureComparison& figure, std::size_t k,
                               std::vector<double> runs) const = 0;
  // Figure k of entry e from its runs: its summary, and the test against the baseline's. The
  // figures of an entry come after its test was chosen, before the next entry's.
  virtual void compare(FigureComparison& figure, std::size_t k, std::size_t e,
                       std::vector<double> runs) = 0;
  // The unit's own warnings, in the reports' order, once the entries are compared.
  virtual void warn(Comparison& comparison, const std::vector<MeasurementExport>& exports,
                    const std::vector<GatheredEntry>& gathered) const = 0;
};

// The unit the settings ask for, over these exports gathered into entries and in time; tables
// serve its tests and must outlive it.
std::unique_ptr<ComparisonUnit> comparisonUnit(const ComparisonSettings& settings,
                                               const std::vector<MeasurementExport>& exports,
                                               const std::vector<GatheredEntry>& gathered,
                                               const EntriesInTime& in_time,
                                               ComparisonTables& tables);

}  // namespace nopeustesti
