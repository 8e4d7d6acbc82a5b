// The console's own operations beside a bare floor: the same bytes written into a plain array.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/font.h"
#include "platform/headless/headless_platform.h"

namespace nopeustesti {
namespace {

struct ConsoleFixture {
  ConsoleFixture() : console(platform) {
    console.clearScreen();
    console.enterGraphicsMode();
  }
  HeadlessPlatform platform = HeadlessPlatform::silent();
  Console console;
};

void BM_ClearScreen(benchmark::State& state) {
  ConsoleFixture f;
  for (auto _ : state) {
    f.console.clearScreen();
    benchmark::DoNotOptimize(f.console.framebuffer().pixels.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kScreenWidthPx * kScreenHeightPx);
}
BENCHMARK(BM_ClearScreen);

void BM_ClearScreenFloor_Memset(benchmark::State& state) {
  std::vector<std::uint8_t> pixels(kScreenWidthPx * kScreenHeightPx, 1);
  for (auto _ : state) {
    std::memset(pixels.data(), 0, pixels.size());
    benchmark::DoNotOptimize(pixels.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kScreenWidthPx * kScreenHeightPx);
}
BENCHMARK(BM_ClearScreenFloor_Memset);

void BM_ConsoleFillBoxWholeScreen(benchmark::State& state) {
  ConsoleFixture f;
  int colour = 0;
  for (auto _ : state) {
    f.console.fillBox(0, 0, 639, 479, colour);
    colour = (colour + 1) & 15;
    benchmark::DoNotOptimize(f.console.framebuffer().pixels.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ConsoleFillBoxWholeScreen);

// One character cell through printText, with the cursor put back each time.
void BM_GlyphCell(benchmark::State& state) {
  ConsoleFixture f;
  f.console.setColor(14);
  for (auto _ : state) {
    f.console.locate(10, 40);
    f.console.printText("\x84", LineEnd::No);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_GlyphCell);

// The floor: the same 128 pixels stored byte by byte from the glyph table.
void BM_GlyphCellFloor_ByteLoop(benchmark::State& state) {
  std::vector<std::uint8_t> pixels(kScreenWidthPx * kScreenHeightPx, 0);
  const std::uint8_t colour = 14;
  for (auto _ : state) {
    const GlyphRows& glyph = kCp437Glyphs[0x84];
    std::uint8_t* cell = pixels.data() + 9 * kCellHeightPx * kScreenWidthPx + 39 * kCellWidthPx;
    for (int y = 0; y < kCellHeightPx; ++y) {
      for (int x = 0; x < kCellWidthPx; ++x) {
        cell[y * kScreenWidthPx + x] = (glyph[y] & (0x80 >> x)) ? colour : 0;
      }
    }
    benchmark::DoNotOptimize(pixels.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_GlyphCellFloor_ByteLoop);

// The word of the text phase at a fresh place, as the phase writes it.
void BM_PrintWordWithLineEnd(benchmark::State& state) {
  ConsoleFixture f;
  int row = 5;
  for (auto _ : state) {
    f.console.setColor(row & 15);
    f.console.locate(row, 30);
    f.console.printText("Test", LineEnd::Yes);
    row = row == 28 ? 5 : row + 1;
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PrintWordWithLineEnd);

}  // namespace
}  // namespace nopeustesti
