#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace nopeustesti {

struct Comparison;

// The exit status of a comparison whose slowdown gate failed; a signal's 128 + n wins over it.
inline constexpr int kExitSlowerThanAllowed = 3;

// The slowdown gate of --fail-slower=PERCENT: an entry fails it when it is slower than the
// baseline by more than PERCENT in the whole run beyond doubt, that is when its whole-run
// speed ratio's interval lies wholly below 1 / (1 + PERCENT / 100). An entry without an
// interval cannot be told either way and does not fail it. Only the single copy is gated: the
// copies' throughput of --jobs is not.
struct SlowdownGate {
  double percent = 0;
  double ratio_limit = 1;  // 1 / (1 + percent / 100): a slower ratio bound fails
  struct Entry {
    std::size_t entry = 0;  // its place in the comparison's entries
    double speed_ratio = 1;
    std::optional<double> speed_ratio_low;
    std::optional<double> speed_ratio_high;
  };
  std::vector<Entry> failing;    // in the order of the entries
  std::vector<Entry> undecided;  // those without an interval
  std::vector<Entry> passing;    // the rest but the baseline

  bool failed() const { return !failing.empty(); }
  // Every export fell into the baseline's entry (builds of one version without descriptions of
  // their own are pooled), so that there was nothing to gate.
  bool gatedNothing() const { return failing.empty() && undecided.empty() && passing.empty(); }
};

// Reads the gate's outcome from a comparison (its entries' whole-run speed ratios and their
// upper bounds); percent is above 0.
SlowdownGate slowdownGate(const Comparison& comparison, double percent);

}  // namespace nopeustesti
