#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "compare/export_reader.h"
#include "report/statistics.h"
#include "run_data/run_stamps.h"

namespace nopeustesti {

// The order of a comparison's entries. The first entry given stays the baseline in any order.
enum class CompareSort {
  Given,  // as the files were given (a folder's in the order of their names)
  Total,  // by the median of the whole run, fastest first
};

struct ComparisonSettings {
  double alpha = 0.05;  // a difference is significant when its p-value is below this
  // Exports of one machine (the same description, host, version and build type) are one
  // entry with their samples together; false keeps every file an entry of its own.
  bool pool = true;
  CompareSort sort = CompareSort::Given;
  std::string compared_on{};  // the day of the comparison, YYYY-MM-DD, for the chart's title
};

// One figure (a phase or the whole run) of one entry against the baseline's.
struct FigureComparison {
  Summary summary;  // of the entry's samples: the median and its 95 % interval among them
  std::size_t samples = 0;
  // The baseline's median over this entry's: above 1, this entry is faster.
  double speed_ratio = 1;
  // From the baseline's lower bound over this entry's upper bound to the baseline's upper
  // bound over this entry's lower bound; nothing when either lacks its interval.
  std::optional<double> speed_ratio_low;
  std::optional<double> speed_ratio_high;
  // The two-sided Mann-Whitney U test of this entry's samples against the baseline's, and
  // whether p < alpha; nothing for the baseline itself.
  std::optional<double> p_value;
  std::optional<bool> significant;
};

struct ComparisonEntry {
  std::vector<std::string> files;  // the exports it is made of, in the order given
  std::string label;               // its description, else its host, else its first file's name
  std::string host;
  std::optional<std::string> description;
  std::string version;
  std::string build_type;
  bool baseline = false;
  std::array<FigureComparison, kFigureCount> figures;  // phases 1 to 4, then the whole run
  double geomean_speed_ratio = 1;                      // of the four phases' speed ratios

  std::size_t invocations() const { return files.size(); }
};

// Why the comparison may mislead: a code for programs, a message in the user's language. The
// message quotes the files' own texts as they are, for each output to show as it can.
struct ComparisonWarning {
  std::string code;
  std::string message;
};

// Warning codes.
inline constexpr const char* kWarnTooFewSamples = "too_few_samples";
inline constexpr const char* kWarnMixedVersions = "mixed_versions";
inline constexpr const char* kWarnMixedBuildTypes = "mixed_build_types";
inline constexpr const char* kWarnFileWarnings = "file_warnings";
inline constexpr const char* kWarnSingleInvocation = "single_invocation";

// What a comparison found: plain data that every output format reads.
struct Comparison {
  double alpha = 0.05;
  std::vector<ComparisonEntry> entries;  // in the order asked for
  std::size_t baseline = 0;              // the baseline's place in entries
  std::size_t files = 0;
  std::optional<std::string> first_measured_on;  // the days of the exports' timestamps
  std::optional<std::string> last_measured_on;   // (YYYY-MM-DD), when they have them
  std::string compared_on;
  std::vector<ComparisonWarning> warnings;

  const ComparisonEntry& baselineEntry() const { return entries[baseline]; }
};

// Compares at least one export, the first the baseline. Pure, so that the outputs can be
// checked from fixed exports.
Comparison compareExports(const std::vector<MeasurementExport>& exports,
                          const ComparisonSettings& settings);

// A speed ratio as the report and the chart print it: three decimals below 0.1.
std::string ratioText(double ratio);

}  // namespace nopeustesti
