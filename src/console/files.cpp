#include "console/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "console/failure.h"
#include "console/number_format.h"
#include "console/system_errors.h"
#include "console/unique_fd.h"

namespace nopeustesti {

namespace {

// Large enough that a file of a million records is read and written in a few hundred system
// calls rather than millions.
constexpr std::size_t kBufferSize = 64 * 1024;

constexpr char kBlank = ' ';
constexpr char kComma = ',';
constexpr char kQuote = '"';
constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';
// Old editors ended text files with Ctrl-Z. Such a byte ends the text when nothing that could
// be an item follows it; with more behind it, it is damage (OpenFile::damagedEndMarkLine).
constexpr char kEndMark = 26;
constexpr int kPhysicalEnd = -1;
// No line the program writes comes near this; an item longer than it means a damaged file, or
// a name that leads to an endless source, and reading it whole would know no bound. Generous,
// so that a damaged line of some thousands of bytes still reads as it always has.
constexpr std::size_t kMaxItemBytes = 1024 * 1024;

[[noreturn]] void fail(FailureKind kind) {
  throw Failure(kind);
}

// Bytes that the item reader reads as no item at all: blanks, line ends and end marks.
bool readsAsNothing(char c) {
  return c == kBlank || c == kCarriageReturn || c == kLineFeed || c == kEndMark;
}

// Calls each(bytes, count) for the bytes of the file from offset on, chunk by chunk, without
// moving the descriptor's offset, until each returns false or the file ends.
template <typename Each>
void scanFile(int fd, off_t offset, Each each) {
  const auto chunk = std::make_unique_for_overwrite<char[]>(kBufferSize);
  for (;;) {
    const ssize_t count = ::pread(fd, chunk.get(), kBufferSize, offset);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) fail(failureKindOf(errno));
    if (count == 0 || !each(chunk.get(), static_cast<std::size_t>(count))) return;
    offset += count;
  }
}

}  // namespace

// One open channel with its buffer. An input channel reads ahead a buffer at a time; an output
// channel holds written lines until its buffer is full, the channel is synced or closed.
class OpenFile {
 public:
  explicit OpenFile(FileMode mode)
      : mode_(mode), buffer_(std::make_unique_for_overwrite<char[]>(kBufferSize)) {}
  ~OpenFile() {
    if (fd_ >= 0) static_cast<void>(finish());
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  FileMode mode() const { return mode_; }
  int fd() const { return fd_; }
  void adopt(int fd) { fd_ = fd; }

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
  int writeAll(const char* data, std::size_t size);

  FileMode mode_;
  int fd_ = -1;
  std::unique_ptr<char[]> buffer_;
  std::size_t position_ = 0;  // input: next byte to read
  std::size_t filled_ = 0;    // input: bytes in the buffer; output: bytes held
  off_t buffer_offset_ = 0;   // input: where in the file the buffer starts
  long end_mark_line_ = -1;   // input: the damaged byte 26's line, 0 for none, -1 not yet looked
  bool physical_end_ = false;
  bool ended_line_ = false;
  std::string number_item_;  // kept to reuse its storage from one number to the next
};

bool OpenFile::fill() {
  if (physical_end_) return false;
  ssize_t count;
  do {
    count = ::read(fd_, buffer_.get(), kBufferSize);
  } while (count < 0 && errno == EINTR);
  if (count < 0) fail(failureKindOf(errno));
  buffer_offset_ += static_cast<off_t>(filled_);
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
    const off_t at = buffer_offset_ + static_cast<off_t>(position_);
    bool data_behind = false;
    scanFile(fd_, at + 1, [&](const char* bytes, std::size_t count) {
      data_behind = !std::all_of(bytes, bytes + count, readsAsNothing);
      return !data_behind;
    });
    long line_ends = 0;
    if (data_behind) {
      bool after_return = false;
      off_t left = at;
      scanFile(fd_, 0, [&](const char* bytes, std::size_t count) {
        const std::size_t taken = std::min<std::size_t>(count, static_cast<std::size_t>(left));
        for (std::size_t i = 0; i < taken; ++i) {
          if (bytes[i] == kCarriageReturn || (bytes[i] == kLineFeed && !after_return)) ++line_ends;
          after_return = bytes[i] == kCarriageReturn;
        }
        left -= static_cast<off_t>(taken);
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

int OpenFile::writeAll(const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd_, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (written == 0) return ENOSPC;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return 0;
}

int OpenFile::flush() {
  const std::size_t held = filled_;
  // What failed to be written is dropped: the next write or the close must not fail again
  // for the same lines.
  filled_ = 0;
  return held == 0 ? 0 : writeAll(buffer_.get(), held);
}

void OpenFile::write(const char* data, std::size_t size) {
  if (size > kBufferSize - filled_) {
    if (const int error = flush(); error != 0) fail(failureKindOf(error));
    if (size >= kBufferSize) {
      if (const int error = writeAll(data, size); error != 0) fail(failureKindOf(error));
      return;
    }
  }
  std::memcpy(buffer_.get() + filled_, data, size);
  filled_ += size;
}

int OpenFile::finish() {
  int error = mode_ == FileMode::Output ? flush() : 0;
  // After EINTR the descriptor is closed all the same on this system, so it is not retried.
  if (::close(fd_) != 0 && error == 0 && errno != EINTR) error = errno;
  fd_ = -1;
  return error;
}

FileChannels::FileChannels(std::string directory) : directory_(std::move(directory)) {}

FileChannels::~FileChannels() {
  closeAll();
}

std::string FileChannels::pathOf(std::string_view name) const {
  if (name.empty()) fail(FailureKind::BadChannel);
  if (name.find('\0') != std::string_view::npos) fail(FailureKind::BadFileName);
  std::string path;
  path.reserve(directory_.size() + 1 + name.size());
  path.append(directory_);
  if (!path.empty() && path.back() != '/') path.push_back('/');
  path.append(name);
  return path;
}

OpenFile& FileChannels::openChannel(int channel) {
  if (channel < 1 || channel > kMaxChannel || !channels_[channel]) fail(FailureKind::BadChannel);
  return *channels_[channel];
}

bool FileChannels::isOpen(int channel) const {
  return channel >= 1 && channel <= kMaxChannel && channels_[channel] != nullptr;
}

void FileChannels::openFile(std::string_view name, int channel, FileMode mode) {
  if (channel < 1 || channel > kMaxChannel) fail(FailureKind::BadChannel);
  const std::string path = pathOf(name);
  if (channels_[channel]) fail(FailureKind::ChannelAlreadyOpen);
  // Without O_NONBLOCK the open of a FIFO would wait for a writer or reader that never comes.
  // Output never follows a symbolic link at the name itself, so that a link planted in place of
  // the temporary file cannot make the program overwrite another file.
  const int flags = mode == FileMode::Input
                        ? O_RDONLY | O_NONBLOCK | O_CLOEXEC
                        : O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  const int fd = openRetrying(path.c_str(), flags);
  if (fd < 0) failOnPath(errno, path);
  adoptFile(channel, fd, mode);
}

void FileChannels::adoptFile(int channel, int fd, FileMode mode) {
  auto file = std::make_unique<OpenFile>(mode);
  file->adopt(fd);  // closed by the channel from here on, also when this fails
  if (channel < 1 || channel > kMaxChannel) fail(FailureKind::BadChannel);
  if (channels_[channel]) fail(FailureKind::ChannelAlreadyOpen);
  // Only a regular file ends, and only a regular file can be replaced: a folder, FIFO, device or
  // socket under the name is refused at once.
  struct stat status;
  if (::fstat(fd, &status) != 0) fail(failureKindOf(errno));
  if (!S_ISREG(status.st_mode)) fail(FailureKind::NotRegularFile);
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) fail(failureKindOf(errno));
  channels_[channel] = std::move(file);
}

std::string FileChannels::readText(int channel) {
  OpenFile& file = openChannel(channel);
  if (file.mode() != FileMode::Input) fail(FailureKind::BadChannel);
  return file.readText();
}

float FileChannels::readNumber(int channel) {
  OpenFile& file = openChannel(channel);
  if (file.mode() != FileMode::Input) fail(FailureKind::BadChannel);
  return file.readNumber();
}

void FileChannels::writeLine(int channel, std::string_view text) {
  OpenFile& file = openChannel(channel);
  if (file.mode() != FileMode::Output) fail(FailureKind::BadChannel);
  file.write(text.data(), text.size());
  file.write("\r\n", 2);
}

void FileChannels::writeLine(int channel, float number) {
  OpenFile& file = openChannel(channel);
  if (file.mode() != FileMode::Output) fail(FailureKind::BadChannel);
  const NumberText form = defaultNumberForm(number);
  file.write(form.bytes.data(), form.length);
  file.write("\r\n", 2);
}

void FileChannels::closeFile(int channel) {
  if (channel < 1 || channel > kMaxChannel) fail(FailureKind::BadChannel);
  // The channel is closed whatever the close reports.
  const std::unique_ptr<OpenFile> file = std::move(channels_[channel]);
  if (!file) return;
  if (const int error = file->finish(); error != 0) fail(failureKindOf(error));
}

// At the end of the program nobody is left to tell of a failure, so none is reported.
void FileChannels::closeAll() {
  for (std::unique_ptr<OpenFile>& slot : channels_) {
    if (!slot) continue;
    const std::unique_ptr<OpenFile> file = std::move(slot);
    static_cast<void>(file->finish());
  }
}

void FileChannels::syncFile(int channel) {
  OpenFile& file = openChannel(channel);
  if (file.mode() != FileMode::Output) return;
  if (const int error = file.flush(); error != 0) fail(failureKindOf(error));
  // EINVAL and EROFS: a file that cannot be synced, such as a terminal; nothing is held back.
  if (::fsync(file.fd()) != 0 && errno != EINVAL && errno != EROFS) fail(failureKindOf(errno));
}

bool FileChannels::lastItemEndedLine(int channel) {
  OpenFile& file = openChannel(channel);
  return file.mode() == FileMode::Input && file.lastItemEndedLine();
}

void FileChannels::failAtDamagedEndMark(int channel) {
  OpenFile& file = openChannel(channel);
  if (file.mode() == FileMode::Input) file.failAtDamagedEndMark();
}

bool lastLineLacksLineEnd(const std::string& path) {
  const UniqueFd fd{openRetrying(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
  if (fd.get() < 0) return false;
  struct stat status;
  if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  // Backwards over the bytes that read as nothing, to the first byte 26 among them.
  constexpr off_t kChunkBytes = 4096;
  char chunk[kChunkBytes];
  off_t end = status.st_size;  // the text's end
  for (off_t at = status.st_size; at > 0;) {
    const off_t start = std::max<off_t>(0, at - kChunkBytes);
    const ssize_t count = ::pread(fd.get(), chunk, static_cast<std::size_t>(at - start), start);
    if (count != at - start) return false;
    off_t i = count;
    while (i > 0 && readsAsNothing(chunk[i - 1])) {
      --i;
      if (chunk[i] == kEndMark) end = start + i;
    }
    if (i > 0) break;
    at = start;
  }
  char last = '\n';
  if (end > 0 && ::pread(fd.get(), &last, 1, end - 1) != 1) return false;
  return last != '\n';
}

}  // namespace nopeustesti
