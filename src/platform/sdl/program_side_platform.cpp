#include "platform/sdl/program_side_platform.h"

#include <chrono>

#include "platform/sdl/display_trace.h"
#include "platform/system_clock.h"

namespace nopeustesti {

bool ProgramSidePlatform::show(const Framebuffer& framebuffer, ShowWhen when) {
  // Inside timed work a frame the window is not ready for is skipped at the cost of one load.
  if (when == ShowWhen::DuringWork && !frames_.isOpen()) return false;
  const TracedSpan traced{trace_, DisplayTrace::Event::Show};
  bool was_empty = false;
  if (when == ShowWhen::DuringWork) {
    if (!frames_.putIfOpen(framebuffer, &was_empty)) return false;
  } else {
    // Before a key wait: this frame must reach the window, whatever waits there.
    was_empty = frames_.put(framebuffer);
  }
  if (was_empty) wakeWindow();
  return true;
}

void ProgramSidePlatform::waitForInput() {
  input_.waitForInput(std::chrono::milliseconds{kWaitTimeoutMs});
}

TimeOfDay ProgramSidePlatform::timeOfDay() {
  const TracedSpan traced{trace_, DisplayTrace::Event::Clock};
  return systemTimeOfDay();
}

void ProgramSidePlatform::wakeWindow() const {
  SDL_Event event{};
  event.type = wake_event_;
  SDL_PushEvent(&event);
}

}  // namespace nopeustesti
