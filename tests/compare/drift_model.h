#pragma once

// A seeded model of a machine whose level drifts in time, for the comparison's calibration: the
// logarithm of its level an AR(1) process with a stationary spread of 5 % and a correlation of
// 0.7 a minute (this machine's, docs/measurements.md), each phase's level apart from the whole
// run's by a spread of its own, and the runs of an invocation 1 % around its level.
#include <cmath>
#include <cstdint>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "report/export_reader.h"
#include "report/statistics.h"

namespace nopeustesti::testing {

struct DriftParameters {
  double between = 0.05;            // the level's stationary standard deviation (log scale)
  double minute_correlation = 0.7;  // of the level a minute apart
  double phase_own = 0.02;          // phases 2 to 4's own spread from invocation to invocation
  double within = 0.01;             // of the runs around their invocation's level
  int runs = 10;
};

// Seconds since 1970 as the exports write them: "2027-01-03T15:09:35Z".
inline std::string isoTimestamp(double seconds) {
  const std::time_t whole = static_cast<std::time_t>(std::floor(seconds));
  std::tm parts{};
  gmtime_r(&whole, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

inline constexpr double kModelStart = 1798761600;  // 2027-01-01T00:00:00Z

class DriftingMachine {
 public:
  DriftingMachine(std::uint64_t seed, DriftParameters parameters = {})
      : random_(seed), parameters_(parameters) {
    level_ = parameters_.between * normal_(random_);
  }

  // Its drift's level at minute (never earlier than the last asked for).
  double levelAt(double minute) {
    const double step = minute - minute_;
    if (step > 0) {
      const double kept = std::pow(parameters_.minute_correlation, step);
      level_ = kept * level_ + std::sqrt(1 - kept * kept) * parameters_.between * normal_(random_);
      minute_ = minute;
    }
    return level_;
  }

  // One invocation at minute as an export of its own: the machine's level there, times
  // slowdown (above 1 slower), for an entry of this description on this host.
  MeasurementExport invocation(double minute, const std::string& description, double slowdown,
                               const std::string& host = "malli") {
    const double level = levelAt(minute) + std::log(100 * slowdown);
    MeasurementExport exported;
    exported.path = description + std::to_string(serial_++) + ".json";
    exported.description = description;
    exported.host = host;
    exported.version = "1.1.0";
    exported.build_type = "Release";
    exported.timestamp = isoTimestamp(kModelStart + minute * 60);
    constexpr double kShares[kPhaseCount] = {0.90, 0.05, 0.03, 0.02};
    std::array<double, kPhaseCount> phase_levels{};
    // Phase 1, nearly all of the run, moves with it; the small phases move on their own too.
    for (std::size_t k = 0; k < kPhaseCount; ++k) {
      phase_levels[k] =
          level + std::log(kShares[k]) + (k == 0 ? 0 : parameters_.phase_own * normal_(random_));
    }
    for (int run = 0; run < parameters_.runs; ++run) {
      double whole = 0;
      for (std::size_t k = 0; k < kPhaseCount; ++k) {
        const double ms = std::exp(phase_levels[k] + parameters_.within * normal_(random_));
        exported.samples_ms[k].push_back(ms);
        whole += ms;
      }
      exported.samples_ms[kPhaseCount].push_back(whole);
    }
    std::array<double, kFigureCount> medians{};
    for (std::size_t k = 0; k < kFigureCount; ++k) medians[k] = median(exported.samples_ms[k]);
    exported.invocation_medians_ms.push_back(medians);
    exported.invocation_timestamps.push_back(exported.timestamp);
    return exported;
  }

 private:
  std::mt19937_64 random_;
  std::normal_distribution<double> normal_;
  DriftParameters parameters_;
  double level_ = 0;
  double minute_ = 0;
  int serial_ = 0;
};

}  // namespace nopeustesti::testing
