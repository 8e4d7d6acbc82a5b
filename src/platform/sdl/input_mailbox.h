#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace nopeustesti {

// Keys and the request to end, from the window's thread to the program's.
class InputMailbox {
 public:
  // Keys typed faster than the program reads them wait here; beyond this many they are dropped.
  static constexpr std::size_t kCapacity = 256;

  // Window side.
  void putKey(std::string_view key_text);
  void requestQuit();

  // Program side. The oldest key, "" when none waits.
  std::string takeKey();
  bool quitRequested() const { return quit_requested_.load(std::memory_order_acquire); }
  // Sleeps until a key waits, the end is requested or the timeout has passed.
  void waitForInput(std::chrono::milliseconds timeout);

 private:
  struct Key {
    std::array<char, 2> bytes{};
    std::uint8_t length = 0;
  };

  std::mutex mutex_;
  std::condition_variable arrived_;
  std::array<Key, kCapacity> keys_{};
  std::size_t first_ = 0;
  std::size_t count_ = 0;
  std::atomic<bool> quit_requested_{false};
};

}  // namespace nopeustesti
