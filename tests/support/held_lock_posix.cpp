/*
 * Locks the file without waiting and lets the lock go by closing the descriptor.
 */
#include "support/held_lock.h"

#include <fcntl.h>
#include <unistd.h>

namespace nopeustesti::testing {

HeldLock::HeldLock(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_CLOEXEC)) {
  // Zeroed start and length cover the whole file, and F_OFD_SETLK needs l_pid to be 0.
  struct flock lock {};
  lock.l_type = F_WRLCK;
  held_ = fd_ >= 0 && ::fcntl(fd_, F_OFD_SETLK, &lock) == 0;
}

HeldLock::~HeldLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace nopeustesti::testing
