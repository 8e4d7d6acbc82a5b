/*
 * Carries keys in typed order between two threads through a fixed ring, guarded by a mutex and
 * described by the oldest key's index and a count. A condition variable wakes the reader for a key
 * or a quit request.
 */
#include "platform/sdl/input_mailbox.h"

#include <algorithm>

namespace nopeustesti {

void InputMailbox::putKey(std::string_view key_text) {
  if (key_text.empty() || key_text.size() > 2) return;
  {
    const std::lock_guard lock{mutex_};
    if (count_ == kCapacity) return;
    // With first_ at 255 and two keys waiting, the next goes to slot (255 + 2) % 256 = 1.
    Key& key = keys_[(first_ + count_) % kCapacity];
    std::copy(key_text.begin(), key_text.end(), key.bytes.begin());
    key.length = static_cast<std::uint8_t>(key_text.size());
    ++count_;
  }
  arrived_.notify_one();
}

void InputMailbox::requestQuit() {
  {
    // Under the lock, so that a waiter between its check and its sleep cannot miss it.
    const std::lock_guard lock{mutex_};
    quit_requested_.store(true, std::memory_order_release);
  }
  arrived_.notify_one();
}

std::string InputMailbox::takeKey() {
  const std::lock_guard lock{mutex_};
  if (count_ == 0) return {};
  const Key& key = keys_[first_];
  std::string text(key.bytes.data(), key.length);
  first_ = (first_ + 1) % kCapacity;
  --count_;
  return text;
}

void InputMailbox::waitForInput(std::chrono::milliseconds timeout) {
  std::unique_lock lock{mutex_};
  // The condition is tested before sleeping, so input already there returns at once.
  arrived_.wait_for(lock, timeout, [this] {
    return count_ > 0 || quit_requested_.load(std::memory_order_relaxed);
  });
}

}  // namespace nopeustesti
