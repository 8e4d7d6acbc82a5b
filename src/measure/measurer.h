#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "console/console.h"
#include "measure/measurement.h"
#include "platform/headless/headless_platform.h"
#include "run_data/run_stamps.h"

namespace nopeustesti {

// The runs on a silent headless platform: the same run, screens and progress calls as in the
// window, with nothing shown and no key ever pressed. Each measurer has a platform and a console
// of its own, so that several can run at once on threads of their own.
class Measurer {
 public:
  // at_reading, when given, is called at each of the run's clock readings, once the end of what
  // went before was taken, and returns the monotonic clock from which what follows counts: for
  // copies run at once, the moment all of them were let go, so that a copy that then waits for a
  // processor has that wait counted in its phase. Without it, each phase counts from its reading.
  explicit Measurer(const std::string& folder, std::function<std::uint64_t()> at_reading = {});
  Measurer(const Measurer&) = delete;
  Measurer& operator=(const Measurer&) = delete;

  MeasuredRun run();

 private:
  void noteReading();

  HeadlessPlatform platform_;
  Console console_;
  RunStamps stamps_;
  std::function<std::uint64_t()> at_reading_;
  std::vector<std::uint64_t> ends_;    // the monotonic clock as each reading came
  std::vector<std::uint64_t> starts_;  // and from when the work after it counts
};

}  // namespace nopeustesti
