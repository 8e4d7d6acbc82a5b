#pragma once

#include <string>

namespace nopeustesti::testing {

// The lock another save holds on a results file, from a descriptor of its own (an open file
// description lock, as a save of another process or machine takes it), until the object goes.
class HeldLock {
 public:
  // Opens the existing file and locks it; held() tells whether that worked.
  explicit HeldLock(const std::string& path);
  ~HeldLock();
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;

  bool held() const { return held_; }

 private:
  int fd_ = -1;
  bool held_ = false;
};

}  // namespace nopeustesti::testing
