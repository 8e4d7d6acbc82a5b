#include "files/open_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "files/system_errors.h"
#include "text/number_format.h"

namespace nopeustesti {

namespace {

[[noreturn]] void fail(FailureKind kind) {
  throw Failure(kind);
}

// Calls each(bytes, count) for the bytes of the file from offset on, chunk by chunk, without
// moving the descriptor's offset, until each returns false or the file ends.
template <typename Each>
void scanFile(const FileHandle& file, std::uint64_t offset, Each each) {
  const auto chunk = std::make_unique_for_overwrite<char[]>(kBufferSize);
  for (;;) {
    const std::ptrdiff_t count = readAt(file, chunk.get(), kBufferSize, offset);
    if (count < 0) fail(failureKindOf(errno));
    if (count == 0 || !each(chunk.get(), static_cast<std::size_t>(count))) return;
    offset += static_cast<std::uint64_t>(count);
  }
}

}  // namespace

bool OpenFile::fill() {
  if (physical_end_) return false;
  const std::ptrdiff_t count = readSome(file_, buffer_.get(), kBufferSize);
  if (count < 0) fail(failureKindOf(errno));
  buffer_offset_ += filled_;
  position_ = 0;
  filled_ = static_cast<std::size_t>(count);
  if (count == 0) physical_end_ = true;
  return count > 0;
}

void OpenFile::skipBlanks() {
  while (peek() == kBlank) ++position_;
}

// A file joined from two may hold the first one's byte 26 with the second one's records behind
// it; taken for the end, those records would be lost by the next save. Line ends count as the
// reader takes them: CR LF, a lone CR, a lone LF.
long OpenFile::damagedEndMarkLine() {
  if (end_mark_line_ < 0) {
    const std::uint64_t at = buffer_offset_ + position_;
    bool data_behind = false;
    scanFile(file_, at + 1, [&](const char* bytes, std::size_t count) {
      data_behind = !std::all_of(bytes, bytes + count, readsAsNothing);
      return !data_behind;
    });
    long line_ends = 0;
    if (data_behind) {
      bool after_return = false;
      std::uint64_t left = at;
      scanFile(file_, 0, [&](const char* bytes, std::size_t count) {
        const std::size_t taken = std::min<std::size_t>(count, static_cast<std::size_t>(left));
        for (std::size_t i = 0; i < taken; ++i) {
          if (bytes[i] == kCarriageReturn || (bytes[i] == kLineFeed && !after_return)) ++line_ends;
          after_return = bytes[i] == kCarriageReturn;
        }
        left -= taken;
        return left > 0;
      });
    }
    end_mark_line_ = data_behind ? line_ends + 1 : 0;
  }
  return end_mark_line_;
}

void OpenFile::startItem() {
  skipBlanks();
  const int next = peek();
  if (next == kPhysicalEnd) fail(FailureKind::EndOfFile);
  if (next == kEndMark) {
    failIfDamaged(damagedEndMarkLine());
    fail(FailureKind::EndOfFile);
  }
}

// A comma ends the item and is taken with it; so is a line end. A line end is CR LF, a lone CR,
// or a lone LF, so that a file saved by an editor that writes LF line ends reads the same.
void OpenFile::finishItem() {
  skipBlanks();
  const int next = peek();
  ended_line_ = next == kLineFeed || next == kCarriageReturn;
  if (next == kComma || next == kLineFeed) {
    ++position_;
  } else if (next == kCarriageReturn) {
    ++position_;
    if (peek() == kLineFeed) ++position_;
  }
}

template <typename IsStop>
void OpenFile::takeUntil(std::string& item, IsStop is_stop) {
  while (position_ < filled_ || fill()) {
    const char* begin = buffer_.get() + position_;
    const char* end = buffer_.get() + filled_;
    const char* at = begin;
    while (at != end && !is_stop(*at)) ++at;
    item.append(begin, at);
    position_ += static_cast<std::size_t>(at - begin);
    if (item.size() > kMaxItemBytes) fail(FailureKind::ItemTooLong);
    if (at != end) return;
  }
}

std::string OpenFile::readText() {
  startItem();
  std::string item;
  if (peek() == kQuote) {
    ++position_;
    takeUntil(item, [](char c) { return c == kQuote || c == kEndMark; });
    if (peek() == kQuote) ++position_;
  } else {
    takeUntil(item, [](char c) {
      return c == kComma || c == kCarriageReturn || c == kLineFeed || c == kEndMark;
    });
    const std::size_t kept = item.find_last_not_of(kBlank);
    item.resize(kept == std::string::npos ? 0 : kept + 1);
  }
  finishItem();
  return item;
}

float OpenFile::readNumber() {
  startItem();
  number_item_.clear();
  takeUntil(number_item_, [](char c) {
    return c == kBlank || c == kComma || c == kCarriageReturn || c == kLineFeed || c == kEndMark;
  });
  finishItem();
  return parseNumber(number_item_);
}

int OpenFile::flush() {
  const std::size_t held = filled_;
  // What failed to be written is dropped: the next write or the close must not fail again
  // for the same lines.
  filled_ = 0;
  return held == 0 ? 0 : writeAll(file_, buffer_.get(), held);
}

void OpenFile::write(const char* data, std::size_t size) {
  if (size > kBufferSize - filled_) {
    if (const int error = flush(); error != 0) fail(failureKindOf(error));
    if (size >= kBufferSize) {
      if (const int error = writeAll(file_, data, size); error != 0) fail(failureKindOf(error));
      return;
    }
  }
  std::memcpy(buffer_.get() + filled_, data, size);
  filled_ += size;
}

int OpenFile::finish() {
  const int error = mode_ == FileMode::Output ? flush() : 0;
  const int closed = closeReporting(std::move(file_));
  return error != 0 ? error : closed;
}

}  // namespace nopeustesti
