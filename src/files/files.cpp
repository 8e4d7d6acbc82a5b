#include "files/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "files/item_bytes.h"
#include "files/open_file.h"
#include "files/system_errors.h"
#include "files/unique_fd.h"
#include "text/failure.h"
#include "text/number_format.h"

namespace nopeustesti {

namespace {

[[noreturn]] void fail(FailureKind kind) {
  throw Failure(kind);
}

}  // namespace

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
  // A lone CR ends a line for the reader and the save as well.
  return last != kLineFeed && last != kCarriageReturn;
}

}  // namespace nopeustesti
