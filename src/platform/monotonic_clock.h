#pragma once

#include <chrono>
#include <cstdint>

namespace nopeustesti {

// Nanoseconds of the monotonic clock, for pacing frames and timing the trace.
inline std::uint64_t monotonicNs() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

}  // namespace nopeustesti
