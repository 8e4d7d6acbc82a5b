#pragma once

#include <optional>
#include <string>

#include "files/windows/win32.h"

namespace nopeustesti {

// The path in the wide form, or the failure of a bad name, naming the path.
std::wstring wideOrFail(const std::string& path);

// The path at which the file really lives: a link at the name (a symbolic link, a junction)
// followed to its final target. *named_missing tells that the name itself does not exist (the
// first rewrite); a link that leads nowhere fails as a missing file.
std::string realFileOf(const std::string& named_path, bool* named_missing);

// What a rewrite needs to know of an open file on a disk; nothing for any other handle.
struct FileFacts {
  FileIdentity identity;
  DWORD attributes = 0;
  DWORD links = 0;
  std::uint64_t size = 0;
};
std::optional<FileFacts> factsOf(HANDLE handle);

// A range locked by this process, unlocked when this goes unless kept.
class RangeLock {
 public:
  RangeLock(HANDLE file, LockRange range) : file_(file), range_(range) {}
  ~RangeLock() {
    if (file_ != nullptr) unlockRange(file_, range_);
  }
  RangeLock(const RangeLock&) = delete;
  RangeLock& operator=(const RangeLock&) = delete;
  // The lock stays, for its handle's owner to unlock.
  void keep() { file_ = nullptr; }

 private:
  HANDLE file_;
  LockRange range_;
};

}  // namespace nopeustesti
