#pragma once

#include <cstdint>

namespace nopeustesti {

// Lets at most one frame through per display refresh, so that a program polling keys in a
// tight loop does not spend its time presenting frames nobody can see.
class FramePacer {
 public:
  static constexpr int kDefaultRefreshHz = 60;
  // Inside timed work a shown frame is part of what is measured: fewer of them there.
  static constexpr std::uint64_t kWorkFrameIntervalNs = 50'000'000;

  // A refresh rate of 0 (unknown, as some drivers report) counts as the default.
  explicit FramePacer(int refresh_hz)
      : frame_interval_ns_(
            1'000'000'000ull /
            static_cast<std::uint64_t>(refresh_hz > 0 ? refresh_hz : kDefaultRefreshHz)) {}

  std::uint64_t frameIntervalNs() const { return frame_interval_ns_; }

  // Whether a frame may be shown at now_ns (any monotonic clock in nanoseconds), at least
  // min_interval_ns after the last one and never more often than the display refreshes.
  bool due(std::uint64_t now_ns, std::uint64_t min_interval_ns = 0) const {
    const std::uint64_t interval =
        min_interval_ns > frame_interval_ns_ ? min_interval_ns : frame_interval_ns_;
    return !shown_any_ || now_ns - last_shown_ns_ >= interval;
  }

  // How long after now_ns the next frame falls due: 0 if it is due.
  std::uint64_t nsUntilDue(std::uint64_t now_ns) const {
    if (!shown_any_ || now_ns - last_shown_ns_ >= frame_interval_ns_) return 0;
    return frame_interval_ns_ - (now_ns - last_shown_ns_);
  }

  void shown(std::uint64_t now_ns) {
    last_shown_ns_ = now_ns;
    shown_any_ = true;
  }

 private:
  std::uint64_t frame_interval_ns_;
  std::uint64_t last_shown_ns_ = 0;
  bool shown_any_ = false;
};

}  // namespace nopeustesti
