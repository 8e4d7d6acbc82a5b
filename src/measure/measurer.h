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
  // at_reading, when given, is called at each of the run's clock readings, after the end of what
  // went before was taken and before the start of what follows is: what it waits is not counted.
  explicit Measurer(const std::string& directory, std::function<void()> at_reading = {});
  Measurer(const Measurer&) = delete;
  Measurer& operator=(const Measurer&) = delete;

  MeasuredRun run();

 private:
  void noteReading();

  HeadlessPlatform platform_;
  Console console_;
  RunStamps stamps_;
  std::function<void()> at_reading_;
  std::vector<std::uint64_t> ends_;    // the monotonic clock as each reading came
  std::vector<std::uint64_t> starts_;  // and as the work after it began
};

}  // namespace nopeustesti
