#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "files/file_system.h"
#include "files/files.h"
#include "files/item_bytes.h"
#include "text/failure.h"

namespace nopeustesti {

// Large enough that a file of a million records is read and written in a few hundred system
// calls rather than millions.
inline constexpr std::size_t kBufferSize = 64 * 1024;
inline constexpr int kPhysicalEnd = -1;
// No line the program writes comes near this; an item longer than it means a damaged file, or
// a name that leads to an endless source, and reading it whole would know no bound. Generous,
// so that a damaged line of some thousands of bytes still reads as it always has.
inline constexpr std::size_t kMaxItemBytes = 1024 * 1024;

// One open channel with its buffer. An input channel reads ahead a buffer at a time; an output
// channel holds written lines until its buffer is full, the channel is synced or closed.
class OpenFile {
 public:
  explicit OpenFile(FileMode mode)
      : mode_(mode), buffer_(std::make_unique_for_overwrite<char[]>(kBufferSize)) {}
  ~OpenFile() {
    if (file_.valid()) static_cast<void>(finish());
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  FileMode mode() const { return mode_; }
  const FileHandle& file() const { return file_; }
  void adopt(FileHandle file) { file_ = std::move(file); }

  std::string readText();
  float readNumber();
  bool lastItemEndedLine() const { return ended_line_; }
  // Fails as a read would if the next byte is a byte 26 with data behind it.
  void failAtDamagedEndMark() {
    if (peek() == kEndMark) failIfDamaged(damagedEndMarkLine());
  }

  void write(const char* data, std::size_t size);
  // Writes out what is held; 0 or the error number of the failed write.
  int flush();
  // Writes out what is held and closes; 0 or the error number of the first failure. The file
  // is closed either way.
  int finish();

 private:
  bool fill();
  int peek() {
    if (position_ == filled_ && !fill()) return kPhysicalEnd;
    return static_cast<unsigned char>(buffer_[position_]);
  }
  void skipBlanks();
  // The next byte being a byte 26: 0 when it ends the text, nothing but bytes that read as no
  // item following it; otherwise it is damage, and this is its line (from 1).
  long damagedEndMarkLine();
  static void failIfDamaged(long end_mark_line) {
    if (end_mark_line > 0) throw Failure(FailureKind::EndMarkWithDataBehind, {}, end_mark_line);
  }
  void startItem();
  void finishItem();
  // Appends to item the bytes up to the first of the stop bytes, or to the end, and leaves
  // that byte unread.
  template <typename IsStop>
  void takeUntil(std::string& item, IsStop is_stop);

  FileMode mode_;
  FileHandle file_;
  std::unique_ptr<char[]> buffer_;
  std::size_t position_ = 0;         // input: next byte to read
  std::size_t filled_ = 0;           // input: bytes in the buffer; output: bytes held
  std::uint64_t buffer_offset_ = 0;  // input: where in the file the buffer starts
  long end_mark_line_ = -1;  // input: the damaged byte 26's line, 0 for none, -1 not yet looked
  bool physical_end_ = false;
  bool ended_line_ = false;
  std::string number_item_;  // kept to reuse its storage from one number to the next
};

}  // namespace nopeustesti
