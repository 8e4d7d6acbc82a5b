#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace nopeustesti {

inline constexpr int kScreenWidthPx = 640;
inline constexpr int kScreenHeightPx = 480;
inline constexpr int kCellWidthPx = 8;
inline constexpr int kCellHeightPx = 16;
inline constexpr int kTextColumns = kScreenWidthPx / kCellWidthPx;  // 80
inline constexpr int kTextRows = kScreenHeightPx / kCellHeightPx;   // 30

// The display: one colour number (0 to 15) per pixel, rows top to bottom.
struct Framebuffer {
  // Cache-line aligned, as the bare floor of the benchmarks is, so that where the allocator
  // happens to put the state does not change what drawing costs.
  alignas(64) std::array<std::uint8_t, kScreenWidthPx * kScreenHeightPx> pixels{};

  std::uint8_t* row(int y) {
    return pixels.data() + static_cast<std::ptrdiff_t>(y) * kScreenWidthPx;
  }
  const std::uint8_t* row(int y) const {
    return pixels.data() + static_cast<std::ptrdiff_t>(y) * kScreenWidthPx;
  }
  std::uint8_t at(int x, int y) const { return row(y)[x]; }
};

}  // namespace nopeustesti
