#include "measure/measurer.h"

#include <utility>

#include "bench/run_benchmark.h"
#include "platform/monotonic_clock.h"
#include "text/contract.h"

namespace nopeustesti {

// The run opens no file, so the folder of the files goes unused.
Measurer::Measurer(const std::string& /*folder*/, std::function<std::uint64_t()> at_reading)
    : console_(platform_), at_reading_(std::move(at_reading)) {
  platform_.setSilent(true);
  platform_.useSystemClock();
  platform_.setClockObserver([this] { noteReading(); });
  console_.enterGraphicsMode();
  ends_.reserve(kPhaseCount + 1);
  starts_.reserve(kPhaseCount + 1);
}

void Measurer::noteReading() {
  const std::uint64_t end = monotonicNs();
  ends_.push_back(end);
  if (!at_reading_) {
    starts_.push_back(end);
    return;
  }
  starts_.push_back(at_reading_());
}

MeasuredRun Measurer::run() {
  ends_.clear();
  starts_.clear();
  runBenchmark(console_, stamps_);
  NOPEUSTESTI_EXPECT(ends_.size() == kPhaseCount + 1 && starts_.size() == kPhaseCount + 1);
  MeasuredRun measured;
  // Exactly five readings: the run reads the clock nowhere else. Each phase counts from the
  // moment it counts from to its end, so that a wait at a reading before that moment is left
  // out; without one, each reading is the clock as the reading came.
  measured.readings_ns[0] = starts_[0];
  for (std::size_t i = 1; i < measured.readings_ns.size(); ++i) {
    measured.readings_ns[i] = measured.readings_ns[i - 1] + (ends_[i] - starts_[i - 1]);
  }
  measured.classic = computePhaseTimes(stamps_);
  return measured;
}

}  // namespace nopeustesti
