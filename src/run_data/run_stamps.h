#pragma once

#include <array>

#include "text/contract.h"

namespace nopeustesti {

inline constexpr int kPhaseCount = 4;
// What a report gives a figure of: the four phases, then the whole run.
inline constexpr int kFigureCount = kPhaseCount + 1;

// The clock readings of one run: its start, then the end of each phase.
struct RunStamps {
  std::array<float, kPhaseCount + 1> secondsSinceMidnight{};
  static_assert(std::tuple_size_v<decltype(secondsSinceMidnight)> == kFigureCount,
                "five readings: the start and the four phases' ends");

  float& runStart() { return secondsSinceMidnight[0]; }
  float runStart() const { return secondsSinceMidnight[0]; }
  // phase from 1 to 4.
  float& phaseEnd(int phase) {
    NOPEUSTESTI_EXPECT(phase >= 1 && phase <= kPhaseCount);
    return secondsSinceMidnight[phase];
  }
  float phaseEnd(int phase) const {
    NOPEUSTESTI_EXPECT(phase >= 1 && phase <= kPhaseCount);
    return secondsSinceMidnight[phase];
  }
  // The reading that a phase starts from: the run's start or the end of the phase before.
  float phaseStart(int phase) const {
    NOPEUSTESTI_EXPECT(phase >= 1 && phase <= kPhaseCount);
    return secondsSinceMidnight[phase - 1];
  }
};

}  // namespace nopeustesti
