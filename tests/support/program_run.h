#pragma once

#include <memory>
#include <string>
#include <vector>

#include "console/framebuffer.h"
#include "console/keys.h"
#include "platform/headless/headless_platform.h"
#include "program.h"
#include "support/temp_dir.h"

namespace nopeustesti::testing {

// The whole program on the scripted platform, with its files in a temporary directory. run()
// goes until the program ends or waits for a key that the script does not have.
class ProgramRun {
 public:
  ProgramRun() : program_(std::make_unique<Program>(platform_, dir_.path())) {}

  HeadlessPlatform& platform() { return platform_; }
  const TempDir& dir() const { return dir_; }
  ProgramState& state() { return program_->state(); }
  const Framebuffer& screen() { return program_->state().console.framebuffer(); }

  // Returns true when the program ended (its status in exitStatus()), false when it stopped at
  // a key wait with the script used up.
  bool run(const std::vector<std::string>& keys = {}) {
    platform_.queueKeys(keys);
    try {
      exit_status_ = program_->run();
      return true;
    } catch (const ScriptExhausted&) {
      return false;
    }
  }
  int exitStatus() const { return exit_status_; }

 private:
  TempDir dir_;
  HeadlessPlatform platform_;
  std::unique_ptr<Program> program_;
  int exit_status_ = -1;
};

}  // namespace nopeustesti::testing
