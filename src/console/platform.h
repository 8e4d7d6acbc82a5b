#pragma once

#include <string>

#include "console/framebuffer.h"

namespace nopeustesti {

struct TimeOfDay {
  int hours = 0;       // 0 to 23
  int minutes = 0;     // 0 to 59
  int seconds = 0;     // 0 to 59
  int hundredths = 0;  // 0 to 99
};

enum class ShowWhen {
  DuringWork,  // from inside timed work: only if the display is ready for another frame, so
               // that showing the progress costs the measured time little
  Now,         // at once; used before a key wait goes idle
};

// What the console needs from the machine it runs on. All calls come from the program's one
// thread; none of them waits for vertical sync.
class Platform {
 public:
  virtual ~Platform() = default;

  // Puts the framebuffer on the display, or skips the frame (DuringWork only). Returns
  // whether the frame was shown.
  virtual bool show(const Framebuffer& framebuffer, ShowWhen when) = 0;

  // Takes in the input the system holds, then removes and returns the oldest queued key as its
  // key text: one code page 437 byte, or 0 and the PC scan code; "" when no key is queued.
  // Never waits.
  virtual std::string nextKey() = 0;

  // Sleeps until input arrives or about one display frame has passed. A key wait calls this
  // between empty polls so that it does not keep a core busy.
  virtual void waitForInput() = 0;

  // True once the user has asked the program to end, for example by closing its window.
  virtual bool quitRequested() const = 0;

  // The local time of day.
  virtual TimeOfDay timeOfDay() = 0;
};

}  // namespace nopeustesti
