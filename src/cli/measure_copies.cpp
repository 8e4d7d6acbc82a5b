#include "cli/measure_copies.h"

#include <pthread.h>
#include <sched.h>

#include <barrier>
#include <cstring>
#include <thread>
#include <vector>

#include "cli/measurer.h"
#include "cli/processor_topology.h"
#include "console/messages.h"

namespace nopeustesti {

namespace {

// What the copies share: the barrier at each clock reading and what is decided there. Only the
// barrier's completion writes the rest, and only at a round's end, which every copy has reached.
class Rounds {
 public:
  Rounds(int copies, int planned, const MeasureProgress& progress,
         const std::function<bool()>& stop_requested)
      : planned_(planned),
        progress_(progress),
        stop_requested_(stop_requested),
        barrier_(copies, AllArrived{this}) {}

  void atReading() { barrier_.arrive_and_wait(); }
  // Read by each copy after its run: a round's last reading has decided it.
  bool stopped() const { return stopped_; }
  int planned() const { return planned_; }

 private:
  struct AllArrived {
    Rounds* rounds;
    void operator()() noexcept { rounds->allArrived(); }
  };

  void allArrived() {
    if (++readings_ % (kPhaseCount + 1) != 0) return;
    ++rounds_;
    progress_(rounds_, planned_);
    if (rounds_ < planned_ && stop_requested_()) stopped_ = true;
  }

  const int planned_;
  const MeasureProgress& progress_;
  const std::function<bool()>& stop_requested_;
  int readings_ = 0;
  int rounds_ = 0;
  bool stopped_ = false;
  std::barrier<AllArrived> barrier_;
};

// The error of pinning the calling thread to the processor, 0 when pinned.
int pinnedTo(int processor) {
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(processor, &one);
  return ::pthread_setaffinity_np(::pthread_self(), sizeof one, &one);
}

}  // namespace

CopiesMeasurement measureCopies(const std::string& directory, int copies, int warmup_runs,
                                int counted_runs, const MeasureProgress& progress,
                                const std::function<bool()>& stop_requested, bool* cut_short) {
  CopiesMeasurement measured;
  measured.copies = copies;
  measured.counted.resize(copies);
  const std::vector<int> allowed = allowedProcessors();
  // With fewer processors than copies, two copies on one would time each other's turns.
  const bool pin = static_cast<int>(allowed.size()) >= copies;
  std::vector<int> pin_errors(copies, 0);
  Rounds rounds(copies, warmup_runs + counted_runs, progress, stop_requested);
  {
    std::vector<std::jthread> threads;
    for (int copy = 0; copy < copies; ++copy) {
      threads.emplace_back([&, copy] {
        // Pinned before anything is built, so that the copy's memory is its processor's own.
        if (pin) pin_errors[copy] = pinnedTo(allowed[copy]);
        Measurer measurer(directory, [&] { rounds.atReading(); });
        for (int run = 0; run < rounds.planned(); ++run) {
          const MeasuredRun done = measurer.run();
          if (run >= warmup_runs) measured.counted[copy].push_back(done);
          if (rounds.stopped()) break;
        }
      });
    }
  }
  *cut_short = rounds.stopped();
  if (!pin) {
    measured.not_pinned =
        allowed.empty()
            ? tr("the processors this process may run on are unknown")
            : formatted(trPlural("%d copies but %zu processor to run on",
                                 "%d copies but %zu processors to run on", allowed.size()),
                        copies, allowed.size());
    return measured;
  }
  for (int copy = 0; copy < copies; ++copy) {
    if (pin_errors[copy] != 0) {
      measured.not_pinned = formatted(tr("the system refused to pin a copy to processor %d: %s"),
                                      allowed[copy], std::strerror(pin_errors[copy]));
      return measured;
    }
  }
  measured.processors.assign(allowed.begin(), allowed.begin() + copies);
  return measured;
}

}  // namespace nopeustesti
