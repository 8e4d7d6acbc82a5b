#include "files/whole_output.h"

#include <windows.h>

// RtlGenRandom, which needs <windows.h> before it.
#include <ntsecapi.h>

#include <cerrno>
#include <chrono>

#include "files/windows/win32.h"

namespace nopeustesti {

namespace {

constexpr std::size_t kSuffixLength = 6;
constexpr int kTemporaryNameTries = 100;
constexpr DWORD kLongestNameFallback = 255;
// How long the rename waits for a viewer of another program to let the old export go.
constexpr auto kRenameWait = std::chrono::seconds(2);

std::string randomSuffix() {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char random[kSuffixLength] = {};
  if (!RtlGenRandom(random, sizeof random)) {
    // Without the random source, the process and the clock still part two writers.
    const auto mixed = static_cast<unsigned long long>(GetCurrentProcessId()) * 2654435761ULL ^
                       static_cast<unsigned long long>(
                           std::chrono::steady_clock::now().time_since_epoch().count());
    for (std::size_t i = 0; i < kSuffixLength; ++i) {
      random[i] = static_cast<unsigned char>(mixed >> (i * 5));
    }
  }
  std::string suffix;
  for (const unsigned char byte : random) suffix += kLetters[byte % (sizeof kLetters - 1)];
  return suffix;
}

// The longest name the folder's file system takes, in UTF-16 units; since no character takes
// fewer bytes of UTF-8, a name that fits in as many bytes fits.
std::size_t longestNameIn(const FileHandle& folder) {
  DWORD longest = 0;
  if (!GetVolumeInformationByHandleW(handleOf(folder), nullptr, 0, nullptr, &longest, nullptr,
                                     nullptr, 0) ||
      longest == 0) {
    longest = kLongestNameFallback;
  }
  return longest;
}

// Writes and puts on the disk: 0, or the error number of the first failure. A full disk may
// show only at the flush (a network share), and is told then as what it is.
int writtenAndSynced(const FileHandle& file, std::string_view bytes) {
  if (const int error = writeAll(file, bytes.data(), bytes.size()); error != 0) return error;
  const int error = syncToDisk(file);
  return error == EINVAL ? 0 : error;  // a device needs no sync
}

}  // namespace

OutputWritten OutputWriter::replaceInFolder(const OutputTarget& target, const GuardedFile& guarded,
                                            std::string_view bytes) {
  OutputWritten outcome{target.kind()};
  const std::optional<std::string> folder = finalPathOf(handleOf(target.folder_));
  if (!folder) {
    outcome.error = errno;
    return outcome;
  }
  const std::size_t longest = longestNameIn(target.folder_);
  FileHandle file;
  for (int tries = 0; !file.valid(); ++tries) {
    const std::optional<std::wstring> temporary =
        widePath(pathInFolder(*folder, temporaryNameFor(target.name_, randomSuffix(), longest)));
    if (!temporary) {
      outcome.error = errno;
      return outcome;
    }
    // Shared for reading alone: no other program writes into it or takes its name meanwhile.
    file = openPath(*temporary, GENERIC_WRITE | DELETE, CREATE_NEW, AtLink::Open, FILE_SHARE_READ);
    if (!file.valid() && (errno != EEXIST || tries == kTemporaryNameTries)) {
      outcome.error = errno;
      return outcome;
    }
  }
  outcome.error = writtenAndSynced(file, bytes);
  if (outcome.error == 0) {
    // The name as it stands now, right before it is replaced: a hard link of the guarded file
    // put there since the look-up is not replaced either.
    outcome.refused = guarded.matchOf(target.place(), identityAt(target.folder_, target.name_));
  }
  if (outcome.error == 0 && outcome.refused == GuardedMatch::None) {
    const std::optional<std::wstring> final_name = widePath(pathInFolder(*folder, target.name_));
    outcome.error = !final_name ? errno
                                : renameOver(handleOf(file), *final_name,
                                             std::chrono::steady_clock::now() + kRenameWait);
    // The file written is renamed by its own handle, so no other file can have taken its place.
    if (outcome.error == 0) return outcome;
  }
  removeOpenFile(handleOf(file));
  return outcome;
}

// Never created: what is not there any more is not made a file here.
OutputWritten OutputWriter::writeIntoStream(const OutputTarget& target, const GuardedFile& guarded,
                                            std::string_view bytes) {
  OutputWritten outcome{target.kind()};
  const std::optional<std::wstring> wide = widePath(target.name_);
  if (!wide) {
    outcome.error = errno;
    return outcome;
  }
  FileHandle file = openPath(*wide, GENERIC_WRITE, OPEN_EXISTING, AtLink::Follow);
  if (!file.valid()) {
    outcome.error = errno;
    return outcome;
  }
  outcome.refused = guarded.matchOf(std::nullopt, identityOfOpenFile(file));
  if (outcome.refused != GuardedMatch::None) return outcome;
  outcome.error = writtenAndSynced(file, bytes);
  const int closed = closeReporting(std::move(file));
  if (outcome.error == 0) outcome.error = closed;
  return outcome;
}

}  // namespace nopeustesti
