/*
 * Opens a pseudo-terminal of a chosen size and gathers what is written to it. A thread started by
 * the constructor appends the master's bytes to received_. allReceived() and the destructor set
 * done_ and join that thread, so the text is read only once nothing appends to it, and later
 * output is not gathered.
 */
#include "e2e/pseudo_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <stdexcept>

namespace nopeustesti::e2e {

PseudoTerminal::PseudoTerminal(int columns, int rows) {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
    if (master_ >= 0) ::close(master_);
    throw std::runtime_error("no pseudo-terminal");
  }
  path_ = ::ptsname(master_);
  // Held open because on Linux reading the master fails once the last slave descriptor closes,
  // which would end the reader early.
  held_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  if (held_ < 0 || ::ioctl(master_, TIOCSWINSZ, &size) != 0) {
    if (held_ >= 0) ::close(held_);
    ::close(master_);
    throw std::runtime_error("the pseudo-terminal cannot be set up");
  }
  reader_ = std::thread([this] { keepReading(); });
}

PseudoTerminal::~PseudoTerminal() {
  done_ = true;
  if (reader_.joinable()) reader_.join();
  ::close(held_);
  ::close(master_);
}

void PseudoTerminal::keepReading() {
  for (;;) {
    pollfd readable{master_, POLLIN, 0};
    const int ready = ::poll(&readable, 1, 20);
    if (ready <= 0) {
      // Checked only when a poll brings nothing, so output already waiting is read before the
      // thread ends.
      if (done_) return;
      continue;
    }
    char bytes[4096];
    const ssize_t got = ::read(master_, bytes, sizeof bytes);
    if (got <= 0) return;
    received_.append(bytes, static_cast<std::size_t>(got));
  }
}

std::string PseudoTerminal::allReceived() {
  done_ = true;
  if (reader_.joinable()) reader_.join();
  return received_;
}

}  // namespace nopeustesti::e2e
