#include "measure/measure_copies.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "measure/copies_barrier.h"
#include "measure/measurer.h"
#include "measure/processor_topology.h"
#include "platform/monotonic_clock.h"
#include "text/messages.h"

namespace nopeustesti {

namespace {

// What the copies share: the barrier at each clock reading and what is decided there. Only the
// barrier's completion writes the rest, while every copy waits at the barrier: the moment they
// were let go at each reading, and at a round's end whether they stop.
class Rounds {
 public:
  Rounds(int copies, int planned, const MeasureProgress& progress,
         const std::function<bool()>& stop_requested)
      : planned_(planned),
        progress_(progress),
        stop_requested_(stop_requested),
        barrier_(copies, AllArrived{this}) {}

  // The moment the copies were let go, from which each copy's next phase counts: a copy that
  // then waits for a processor has the wait in its time.
  std::uint64_t atReading() {
    barrier_.arrive_and_wait();
    return released_ns_;
  }
  // A copy that cannot go on (copy counts from 1): the others no longer wait for it, and stop at
  // the end of the round.
  void dropOut(int copy) {
    int none = 0;
    dropped_copy_.compare_exchange_strong(none, copy);
    barrier_.arrive_and_drop();
  }
  // Read by each copy after its run: a round's last reading has decided it.
  bool stopped() const { return stopped_; }
  int planned() const { return planned_; }
  // The first copy that dropped out, 0 for none; read once the copies have ended.
  int droppedCopy() const { return dropped_copy_; }

 private:
  struct AllArrived {
    Rounds* rounds;
    void operator()() noexcept { rounds->allArrived(); }
  };

  void allArrived() noexcept {
    if (++readings_ % (kPhaseCount + 1) == 0) {
      ++rounds_;
      try {
        progress_(rounds_, planned_);
      } catch (const std::bad_alloc&) {
        // Only the progress line goes without; the runs do not depend on it.
      }
      if (rounds_ < planned_ && (dropped_copy_ != 0 || stop_requested_())) stopped_ = true;
    }
    // Last, so that nothing the completion does is counted in the phase that follows.
    released_ns_ = monotonicNs();
  }

  const int planned_;
  const MeasureProgress& progress_;
  const std::function<bool()>& stop_requested_;
  int readings_ = 0;
  int rounds_ = 0;
  bool stopped_ = false;
  std::uint64_t released_ns_ = 0;
  std::atomic<int> dropped_copy_ = 0;
  CopiesBarrier<AllArrived> barrier_;
};

// Holds every copy at its start until all of them have their thread and their memory, so that a
// copy that cannot start leaves none of the others waiting at a reading for it.
class StartGate {
 public:
  // On a copy's thread (copy counts from 1), ready when it has all it needs to run: waits for
  // the word, true when every copy may run.
  bool arriveAndWait(int copy, bool ready) {
    std::unique_lock lock(mutex_);
    ++arrived_;
    if (!ready && unready_copy_ == 0) unready_copy_ = copy;
    changed_.notify_all();
    changed_.wait(lock, [this] { return decided_; });
    return open_;
  }
  // Once all the copies have arrived, lets them run unless one was not ready or a stop was
  // asked for meanwhile; whether they run.
  bool openWhenAllArrived(int copies, const std::function<bool()>& stop_requested) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return arrived_ == copies; });
    decide(unready_copy_ == 0 && !stop_requested());
    return open_;
  }
  // Lets none run, unless the word was given already: those that arrived, or will, end at once.
  void close() {
    const std::lock_guard lock(mutex_);
    if (!decided_) decide(false);
  }
  // The first copy that was not ready, 0 for none.
  int unreadyCopy() const {
    const std::lock_guard lock(mutex_);
    return unready_copy_;
  }

 private:
  void decide(bool open) {
    open_ = open;
    decided_ = true;
    changed_.notify_all();
  }

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  int arrived_ = 0;
  int unready_copy_ = 0;
  bool decided_ = false;
  bool open_ = false;
};

// Closes the gate when it goes, whatever way the starting ends, before the threads are joined.
class ClosedAtTheEnd {
 public:
  explicit ClosedAtTheEnd(StartGate& gate) : gate_(gate) {}
  ~ClosedAtTheEnd() { gate_.close(); }
  ClosedAtTheEnd(const ClosedAtTheEnd&) = delete;
  ClosedAtTheEnd& operator=(const ClosedAtTheEnd&) = delete;

 private:
  StartGate& gate_;
};

// Where the copies ran: one to a processor of those allowed, or why not.
void notePinning(CopiesMeasurement& measured, bool pin, const std::vector<int>& allowed,
                 const std::vector<int>& pin_errors) {
  const int copies = measured.copies;
  if (!pin) {
    measured.not_pinned =
        allowed.empty()
            ? tr("the processors this process may run on are unknown")
            : formatted(trPlural("%d copies but %zu processor to run on",
                                 "%d copies but %zu processors to run on", allowed.size()),
                        copies, allowed.size());
    return;
  }
  for (int copy = 0; copy < copies; ++copy) {
    if (pin_errors[copy] != 0) {
      measured.not_pinned = formatted(tr("the system refused to pin a copy to processor %d: %s"),
                                      allowed[copy], std::strerror(pin_errors[copy]));
      return;
    }
  }
  measured.processors.assign(allowed.begin(), allowed.begin() + copies);
}

}  // namespace

CopiesMeasurement measureCopies(const std::string& folder, int copies, int warmup_runs,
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
  StartGate gate;
  int not_started = 0;  // the copy (from 1) whose thread the system did not start, 0 for none
  int start_error = 0;
  bool stopped_before_start = false;
  {
    std::vector<std::jthread> threads;
    threads.reserve(copies);
    // Declared after the threads, so that it goes first: no copy waits for ever at the gate.
    const ClosedAtTheEnd gate_closed(gate);
    for (int copy = 0; copy < copies; ++copy) {
      try {
        threads.emplace_back([&, copy] {
          // Pinned before anything is built, so that the copy's memory is its processor's own.
          if (pin) pin_errors[copy] = pinThisThreadTo(allowed[copy]);
          std::optional<Measurer> measurer;
          try {
            measurer.emplace(folder, [&] { return rounds.atReading(); });
            measured.counted[copy].reserve(counted_runs);
          } catch (const std::bad_alloc&) {
            measurer.reset();
          }
          if (!gate.arriveAndWait(copy + 1, measurer.has_value())) return;
          try {
            for (int run = 0; run < rounds.planned(); ++run) {
              const MeasuredRun done = measurer->run();
              if (run >= warmup_runs) measured.counted[copy].push_back(done);
              if (rounds.stopped()) break;
            }
          } catch (const std::bad_alloc&) {
            rounds.dropOut(copy + 1);
          }
        });
      } catch (const std::system_error& error) {
        not_started = copy + 1;
        start_error = error.code().value();
        break;
      } catch (const std::bad_alloc&) {
        not_started = copy + 1;
        start_error = ENOMEM;
        break;
      }
    }
    if (not_started == 0) {
      stopped_before_start =
          !gate.openWhenAllArrived(copies, stop_requested) && gate.unreadyCopy() == 0;
    }
  }
  if (not_started != 0) {
    throw CopiesFailed(formatted(tr("cannot start a thread for copy %d of %d: %s"), not_started,
                                 copies, std::strerror(start_error)));
  }
  for (const int copy : {gate.unreadyCopy(), rounds.droppedCopy()}) {
    if (copy != 0) {
      throw CopiesFailed(formatted(tr("not enough memory for copy %d of %d"), copy, copies));
    }
  }
  *cut_short = stopped_before_start || rounds.stopped();
  notePinning(measured, pin, allowed, pin_errors);
  return measured;
}

Result<void> copiesTaken(int copies, int allowed_processors) {
  if (allowed_processors <= 0 || copies <= kMostCopiesPerProcessor * allowed_processors) return {};
  return Problem{
      formatted(trPlural("too many copies %d for the %d processor this process may run on: at "
                         "most %d (%d a processor)",
                         "too many copies %d for the %d processors this process may run on: at "
                         "most %d (%d a processor)",
                         static_cast<unsigned long>(allowed_processors)),
                copies, allowed_processors, kMostCopiesPerProcessor * allowed_processors,
                kMostCopiesPerProcessor),
      kExitUsage};
}

}  // namespace nopeustesti
