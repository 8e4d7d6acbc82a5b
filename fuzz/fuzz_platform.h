#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "console/platform.h"

namespace nopeustesti::fuzzing {

// Thrown when a key wait finds no key left: the input has been played out.
struct KeysUsedUp {};

// A headless platform with a fixed list of keys and a still clock.
class FuzzPlatform : public Platform {
 public:
  explicit FuzzPlatform(std::vector<std::string> keys) : keys_(std::move(keys)) {}
  bool show(const Framebuffer&, ShowWhen) override { return true; }
  std::string nextKey() override { return next_ < keys_.size() ? keys_[next_++] : std::string(); }
  void waitForInput() override {
    if (next_ >= keys_.size()) throw KeysUsedUp{};
  }
  bool quitRequested() const override { return false; }
  TimeOfDay timeOfDay() override { return {12, 0, 0, 0}; }

 private:
  std::vector<std::string> keys_;
  std::size_t next_ = 0;
};

// One directory for the whole fuzzing process, made on first use.
const std::string& fuzzDirectory();
void writeWholeFile(const std::string& path, const unsigned char* data, std::size_t size);
std::string readWholeFile(const std::string& path);

}  // namespace nopeustesti::fuzzing
