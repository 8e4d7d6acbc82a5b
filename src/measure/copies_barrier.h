#pragma once

#include <barrier>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <utility>

namespace nopeustesti {

#ifdef _WIN32

// std::barrier as mingw's libstdc++ 12 has it waits for ever where no futex is: a barrier of a
// mutex and a condition, with the same arrive_and_wait, arrive_and_drop and completion. The
// copies meet at it five times a round, so its cost is nothing beside a phase.
template <typename Completion>
class CopiesBarrier {
 public:
  CopiesBarrier(int expected, Completion completion)
      : expected_(expected), next_expected_(expected), completion_(std::move(completion)) {}

  void arrive_and_wait() {
    std::unique_lock lock(mutex_);
    const std::uint64_t phase = phase_;
    if (++arrived_ == expected_) {
      completePhase();
      return;
    }
    released_.wait(lock, [&] { return phase_ != phase; });
  }

  // Arrives in this phase and is expected in none after it.
  void arrive_and_drop() {
    std::unique_lock lock(mutex_);
    --next_expected_;
    if (++arrived_ == expected_) completePhase();
  }

 private:
  void completePhase() {
    completion_();
    arrived_ = 0;
    expected_ = next_expected_;
    ++phase_;
    released_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable released_;
  int expected_;
  int next_expected_;
  int arrived_ = 0;
  std::uint64_t phase_ = 0;
  Completion completion_;
};

#else

template <typename Completion>
using CopiesBarrier = std::barrier<Completion>;

#endif

}  // namespace nopeustesti
