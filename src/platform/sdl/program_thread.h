#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <thread>

#include "console/platform.h"
#include "platform/sdl/program_side_platform.h"

namespace nopeustesti {

class SdlWindow;

// Runs the program on a thread of its own while the thread that created the window serves it:
// window events, keys and frames at the display's pace. The program's logic stays on its one
// thread.
class ProgramThread {
 public:
  // What runs on the program's thread: the program's own main, given the platform it sees
  // there; returns its exit status.
  using ProgramMain = std::function<int(Platform&)>;

  // Starts the program at once.
  ProgramThread(SdlWindow& window, ProgramMain program_main);
  // A program still running is asked to end (as by closing the window) and waited for.
  ~ProgramThread();
  ProgramThread(const ProgramThread&) = delete;
  ProgramThread& operator=(const ProgramThread&) = delete;

  // Waits for something to do (a window event, a key, a frame, a frame falling due, the
  // program's end) and does it. False once the program has ended.
  bool serveWindow();

  // Waits for the program's end; its exit status. What escaped the program is thrown here.
  int join();

 private:
  int waitTimeoutMs() const;

  SdlWindow& window_;
  std::unique_ptr<ProgramSidePlatform> platform_;
  std::atomic<bool> ended_{false};
  int status_ = 1;
  std::exception_ptr escaped_;
  std::thread thread_;
};

// Runs the program as above until it ends; its exit status.
int runOnProgramThread(SdlWindow& window, ProgramThread::ProgramMain program_main);

}  // namespace nopeustesti
