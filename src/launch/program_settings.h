#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace nopeustesti {

// How the window's program is set up by the options; the defaults are a start without any.
struct ProgramSettings {
  std::string folder = ".";  // where the results file is
  // How long a save waits for another save to finish with the results file; nothing keeps the
  // save's own wait.
  std::optional<std::chrono::milliseconds> lock_wait;
  std::string shown_folder;  // the results file's folder as the user named it, for messages
};

}  // namespace nopeustesti
