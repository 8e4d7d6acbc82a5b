#pragma once

// A terminal of the test's own, of a width it chooses, for a program's standard error: what the
// program draws on it is kept byte for byte, as the terminal received it.
#include <atomic>
#include <string>
#include <thread>

namespace nopeustesti::e2e {

class PseudoTerminal {
 public:
  // Throws std::runtime_error when the system gives none.
  PseudoTerminal(int columns, int rows);
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  // The path a program opens it by (its stderr_path).
  const std::string& path() const { return path_; }
  // Everything written to it, once the programs writing to it have ended: what is still on its
  // way is read first.
  std::string allReceived();

 private:
  void keepReading();

  int master_ = -1;
  int held_ = -1;  // the terminal's own side, held open so that the reading never ends early
  std::string path_;
  std::string received_;  // by the reader until it ends
  std::atomic<bool> done_ = false;
  std::thread reader_;
};

}  // namespace nopeustesti::e2e
