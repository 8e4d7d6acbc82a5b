#pragma once

#include <array>
#include <cstdint>

// The floor of the phase benchmarks: the four phases of a run with every operation the program
// performs, written straight into a plain 640 x 480 byte array. No console object, no checks of
// colours and cursor positions, no general text or picture code, no platform calls; just the
// arithmetic, the stores of each drawing and glyph cell, and one trivial out-of-line call where
// the program polls a key or reads the clock. Timed beside the program's own phases, it shows
// what the console and drawing layers in between cost.

namespace nopeustesti::bare {

inline constexpr int kWidth = 640;
inline constexpr int kHeight = 480;

struct Screen {
  alignas(64) std::array<std::uint8_t, kWidth * kHeight> pixels{};
  std::uint32_t randomState = 327680;  // the program's start value, 5 * 65536
  int colour = 15;
  int cursorRow = 1;
  int cursorColumn = 1;
  bool graphicsMode = false;
};

// What the program does before its first run: clears the display and sets the mode.
void startUp(Screen& screen);

// The header and empty progress frame of phase 1 to 4 on a cleared screen.
void phaseScreen(Screen& screen, int phase);

// The four workloads with their progress display. Each returns early only if the poll stand-in
// ever reported a key, which it never does.
void arithmeticPhase(Screen& screen);
void graphicsPhase(Screen& screen);
void executionPhase(Screen& screen);
void textPhase(Screen& screen);

// phaseScreen(phase) and then that phase's workload.
void phase(Screen& screen, int phase);

// A whole run: the five clock readings and the four phases, each on its own screen.
struct Stamps {
  float runStart = 0;
  float phase1End = 0;
  float phase2End = 0;
  float phase3End = 0;
  float phase4End = 0;
};
void run(Screen& screen, Stamps& stamps);

}  // namespace nopeustesti::bare
