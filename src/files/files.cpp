#include "files/files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "files/file_system.h"
#include "files/item_bytes.h"
#include "files/open_file.h"
#include "files/system_errors.h"
#include "text/failure.h"
#include "text/number_format.h"

namespace nopeustesti {

namespace {

[[noreturn]] void fail(FailureKind kind) {
  throw Failure(kind);
}

}  // namespace

FileChannels::FileChannels(std::string folder) : folder_(std::move(folder)) {}

FileChannels::~FileChannels() {
  closeAll();
}

std::string FileChannels::pathOf(std::string_view name) const {
  if (name.empty()) fail(FailureKind::BadChannel);
  if (name.find('\0') != std::string_view::npos) fail(FailureKind::BadFileName);
  std::string path;
  path.reserve(folder_.size() + 1 + name.size());
  path.append(folder_);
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
  // Neither open waits for the writer or reader of a FIFO, which may never come; output never
  // follows a symbolic link at the name itself.
  FileHandle file = mode == FileMode::Input ? openToRead(path) : openToWrite(path);
  if (!file.valid()) failOnPath(errno, path);
  adoptFile(channel, std::move(file), mode);
}

void FileChannels::adoptFile(int channel, FileHandle handle, FileMode mode) {
  auto file = std::make_unique<OpenFile>(mode);
  file->adopt(std::move(handle));  // closed by the channel from here on, also when this fails
  if (channel < 1 || channel > kMaxChannel) fail(FailureKind::BadChannel);
  if (channels_[channel]) fail(FailureKind::ChannelAlreadyOpen);
  // Only a regular file ends, and only a regular file can be replaced: a folder, FIFO, device or
  // socket under the name is refused at once.
  const std::optional<FileStatus> status = statusOf(file->file());
  if (!status) fail(failureKindOf(errno));
  if (!status->regular) fail(FailureKind::NotRegularFile);
  if (const int error = makeWaiting(file->file()); error != 0) fail(failureKindOf(error));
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
  if (const int error = syncToDisk(file.file()); error != 0 && error != EINVAL && error != EROFS) {
    fail(failureKindOf(error));
  }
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
  const FileHandle file = openToRead(path);
  if (!file.valid()) return false;
  const std::optional<FileStatus> status = statusOf(file);
  if (!status || !status->regular) return false;
  // Backwards over the bytes that read as nothing, to the first byte 26 among them.
  constexpr std::uint64_t kChunkBytes = 4096;
  char chunk[kChunkBytes];
  std::uint64_t end = status->size;  // the text's end
  for (std::uint64_t at = status->size; at > 0;) {
    const std::uint64_t start = at > kChunkBytes ? at - kChunkBytes : 0;
    const std::ptrdiff_t count = readAt(file, chunk, static_cast<std::size_t>(at - start), start);
    if (count < 0 || static_cast<std::uint64_t>(count) != at - start) return false;
    std::uint64_t i = static_cast<std::uint64_t>(count);
    while (i > 0 && readsAsNothing(chunk[i - 1])) {
      --i;
      if (chunk[i] == kEndMark) end = start + i;
    }
    if (i > 0) break;
    at = start;
  }
  char last = '\n';
  if (end > 0 && readAt(file, &last, 1, end - 1) != 1) return false;
  // A lone CR ends a line for the reader and the save as well.
  return last != kLineFeed && last != kCarriageReturn;
}

}  // namespace nopeustesti
