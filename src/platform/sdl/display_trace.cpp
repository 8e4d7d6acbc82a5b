/*
 * Collects timed display events in memory and writes them out as text only when the trace is
 * destroyed, which keeps file output away from the moments being timed. A null trace from
 * fromEnvironment means that tracing is off. Recording takes a lock, but the destructor reads the
 * entries without it, so all recording must have ended by then.
 */
#include "platform/sdl/display_trace.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <utility>

#include "platform/monotonic_clock.h"

namespace nopeustesti {

namespace {

std::uint64_t clockNs(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  // Widened before multiplying, so the product is computed in 64 bits: 2 s and 5 ns give
  // 2000000005.
  return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000ull +
         static_cast<std::uint64_t>(now.tv_nsec);
}

const char* eventName(DisplayTrace::Event event) {
  switch (event) {
    case DisplayTrace::Event::Open:
      return "open";
    case DisplayTrace::Event::Clock:
      return "clock";
    case DisplayTrace::Event::Show:
      return "show";
    case DisplayTrace::Event::Frame:
      return "frame";
    case DisplayTrace::Event::Repaint:
      return "repaint";
  }
  return "?";
}

}  // namespace

std::unique_ptr<DisplayTrace> DisplayTrace::fromEnvironment() {
  const char* path = std::getenv("NOPEUSTESTI_TRACE");
  if (!path || !*path) return nullptr;
  return std::make_unique<DisplayTrace>(path);
}

DisplayTrace::DisplayTrace(std::string path) : path_(std::move(path)) {
  // Both clocks are read back to back to tie monotonic stamps to wall time: with a monotonic epoch
  // of 500, a stamp of 800 lies 300 ns after the realtime epoch.
  epoch_monotonic_ns_ = nowNs();
  epoch_realtime_ns_ = clockNs(CLOCK_REALTIME);
  // Enough for minutes of frames at 60 a second, so that the vector rarely grows mid-run.
  entries_.reserve(1 << 16);
}

DisplayTrace::~DisplayTrace() {
  // Replaces an existing file of that name; if opening fails, the entries are lost and only the
  // message remains.
  std::FILE* out = std::fopen(path_.c_str(), "w");
  if (!out) {
    std::fprintf(stderr, "nopeustesti: cannot write the trace %s\n", path_.c_str());
    return;
  }
  std::fprintf(out, "epoch %llu %llu\n", static_cast<unsigned long long>(epoch_realtime_ns_),
               static_cast<unsigned long long>(epoch_monotonic_ns_));
  for (const Entry& entry : entries_) {
    std::fprintf(out, "%s %llu %llu\n", eventName(entry.event),
                 static_cast<unsigned long long>(entry.start_ns),
                 static_cast<unsigned long long>(entry.end_ns));
  }
  std::fclose(out);
}

std::uint64_t DisplayTrace::nowNs() {
  return monotonicNs();
}

void DisplayTrace::record(Event event, std::uint64_t start_ns, std::uint64_t end_ns) {
  const std::lock_guard lock{mutex_};
  entries_.push_back(Entry{start_ns, end_ns, event});
}

}  // namespace nopeustesti
