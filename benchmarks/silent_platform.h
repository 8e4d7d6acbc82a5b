#pragma once

#include <string>

#include "console/platform.h"

namespace nopeustesti {

// A platform that shows nothing, never has a key and stands at midnight: what is timed is the
// console and the screens alone.
class SilentPlatform : public Platform {
 public:
  bool show(const Framebuffer&, ShowWhen) override { return false; }
  std::string nextKey() override { return {}; }
  void waitForInput() override {}
  bool quitRequested() const override { return false; }
  TimeOfDay timeOfDay() override { return {}; }
};

}  // namespace nopeustesti
