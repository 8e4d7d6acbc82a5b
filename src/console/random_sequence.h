#pragma once

#include <cstdint>

namespace nopeustesti {

// The program's one pseudo-random sequence: a 24-bit linear congruential state that is never
// reseeded, so a second run continues where the first left off.
class RandomSequence {
 public:
  static constexpr std::uint32_t kStartState = 327680;  // 5 * 65536

  float next() {
    state_ = (state_ * 16598013u + 12820163u) & 0xFFFFFFu;
    return static_cast<float>(state_) * (1.0f / 16777216.0f);  // exact: 24 bits into a float
  }
  std::uint32_t state() const { return state_; }

 private:
  std::uint32_t state_ = kStartState;
};

}  // namespace nopeustesti
