#pragma once

#include <SDL.h>

#include <string>

#include "console/platform.h"
#include "platform/sdl/frame_mailbox.h"
#include "platform/sdl/input_mailbox.h"

namespace nopeustesti {

class DisplayTrace;

// The Platform the program sees on its own thread: show() hands the frame over and returns at
// once, keys and the request to end come from the window's thread. Showing the display
// (expanding the palette, uploading, scaling, presenting) is thus no part of a measured time.
class ProgramSidePlatform final : public Platform {
 public:
  // The longest sleep of waitForInput, about one display frame.
  static constexpr int kWaitTimeoutMs = 16;

  ProgramSidePlatform(Uint32 wake_event, DisplayTrace* trace)
      : wake_event_(wake_event), trace_(trace) {}

  bool show(const Framebuffer& framebuffer, ShowWhen when) override;
  std::string nextKey() override { return input_.takeKey(); }
  void waitForInput() override;
  bool quitRequested() const override { return input_.quitRequested(); }
  TimeOfDay timeOfDay() override;

  FrameMailbox& frames() { return frames_; }
  InputMailbox& input() { return input_; }
  // Wakes the window's thread from its wait for events.
  void wakeWindow() const;

 private:
  Uint32 wake_event_;
  DisplayTrace* trace_;
  FrameMailbox frames_;
  InputMailbox input_;
};

}  // namespace nopeustesti
