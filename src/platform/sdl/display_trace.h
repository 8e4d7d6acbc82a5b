#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace nopeustesti {

// Timestamps of what showing the display costs and when the program reads its clock, for
// scripts/measure-display.sh. Kept only when the environment variable NOPEUSTESTI_TRACE names a
// file; the events are held in memory and written there when the trace goes, so that recording
// one costs two clock readings and no system call.
class DisplayTrace {
 public:
  enum class Event : std::uint8_t {
    Open,    // the window was opened and shown, black
    Clock,   // the program read the time of day
    Show,    // the program handed a frame to the window (on the program's thread)
    Frame,   // the window put a frame of the program on the screen
    Repaint  // the window showed its last frame again (exposed, resized)
  };

  // Null when NOPEUSTESTI_TRACE is unset or empty.
  static std::unique_ptr<DisplayTrace> fromEnvironment();

  explicit DisplayTrace(std::string path);
  ~DisplayTrace();
  DisplayTrace(const DisplayTrace&) = delete;
  DisplayTrace& operator=(const DisplayTrace&) = delete;

  // The monotonic clock the events are stamped with.
  static std::uint64_t nowNs();

  // May be called from any thread.
  void record(Event event, std::uint64_t start_ns, std::uint64_t end_ns);

 private:
  struct Entry {
    std::uint64_t start_ns;
    std::uint64_t end_ns;
    Event event;
  };

  std::string path_;
  // The real-time clock at the same moment as a monotonic reading, so that a script can place
  // the events against the moment it started the program.
  std::uint64_t epoch_realtime_ns_ = 0;
  std::uint64_t epoch_monotonic_ns_ = 0;
  std::mutex mutex_;
  std::vector<Entry> entries_;
};

// Records one event from its construction to its end when there is a trace; with none it reads
// no clock.
class TracedSpan {
 public:
  TracedSpan(DisplayTrace* trace, DisplayTrace::Event event)
      : trace_(trace), event_(event), start_ns_(trace ? DisplayTrace::nowNs() : 0) {}
  ~TracedSpan() {
    if (trace_) trace_->record(event_, start_ns_, DisplayTrace::nowNs());
  }
  TracedSpan(const TracedSpan&) = delete;
  TracedSpan& operator=(const TracedSpan&) = delete;

  // The event is not recorded after all (the frame was skipped).
  void cancel() { trace_ = nullptr; }

 private:
  DisplayTrace* trace_;
  DisplayTrace::Event event_;
  std::uint64_t start_ns_;
};

}  // namespace nopeustesti
