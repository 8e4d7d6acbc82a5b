#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_system.h"

namespace nopeustesti {

// What the name given for an output (an export, a chart) leads to, and so how it is written.
enum class OutputKind {
  NewFile,      // nothing there yet, or a link that leads nowhere: created in the final folder
  RegularFile,  // replaced in the final folder, so that the links that lead there stay links
  // A FIFO, a character device (/dev/null, a terminal), or a file open in this process that a
  // name in /proc stands for (/dev/stdout, /dev/fd/N): written into as it is, never replaced.
  Stream,
  Folder,       // never written
  Socket,       // never written
  BlockDevice,  // never written: a disk is no place for a report
  Unreachable,  // the name cannot be followed (a link loop, a folder that cannot be read)
};

// A name in a folder, the folder known by its identity: what a file not made yet is known by.
struct FilePlace {
  FileIdentity folder;
  std::string name;
  bool operator==(const FilePlace&) const = default;
};

// The file open there, the one open as the program's standard output, and the one that stands
// at the name in the folder, the name not followed if it is a link. Nothing where there is none.
// These, lookUpOutputTarget and GuardedFile's constructor are the system's part
// (file_system.h); the rest is the same on every system.
std::optional<FileIdentity> identityOfOpenFile(const FileHandle& file);
std::optional<FileIdentity> identityOfStandardOutput();
std::optional<FileIdentity> identityAt(const FileHandle& folder, const std::string& name);

// Where an output's name leads at the moment it is looked up. The final folder is held open,
// so that what is done there afterwards (the check, the creation, the rename) is done in that
// folder, whatever a change of the path's folders or links does meanwhile.
class OutputTarget {
 public:
  OutputKind kind() const { return kind_; }
  int error() const { return error_; }  // for Unreachable: the error number met on the way
  // For NewFile and RegularFile: where the file really is, every link followed, as the links
  // read ("arkisto/../arkisto/vanha.json"); for naming it.
  const std::string& finalPath() const { return final_path_; }
  // The final folder and the name in it; nothing for Unreachable.
  std::optional<FilePlace> place() const;
  // The file there, where one is (for a name in /proc, the open file it stands for).
  const std::optional<FileIdentity>& identity() const { return identity_; }
  // A Stream that is a character device (/dev/null, a terminal), rather than a FIFO or a file.
  bool characterDevice() const { return character_device_; }
  // A name in /proc that stands for an open file of this process (/dev/stdout, /dev/fd/1).
  bool standsForOpenFile() const { return through_kernel_; }

 private:
  // The look-up's steps make it; the guard and the writer work in its folder.
  friend struct OutputTargetLookUp;
  friend class GuardedFile;
  friend struct OutputWriter;
  OutputKind kind_ = OutputKind::Unreachable;
  int error_ = 0;
  std::string final_path_;
  FileHandle folder_;
  std::optional<FileIdentity> folder_identity_;
  std::string name_;
  std::optional<FileIdentity> identity_;
  // A name in /proc that stands for an open file: only the kernel can follow it.
  bool through_kernel_ = false;
  bool character_device_ = false;
};

// Follows the name one folder and one link at a time, as the kernel would, each step opened
// without following a link so that every link is read and followed here, and holds the final
// folder open. Relative names start at the current directory.
OutputTarget lookUpOutputTarget(const std::string& path);

// What an output is to a guarded file.
enum class GuardedMatch {
  None,
  File,       // the guarded file, by its place or as the same file
  Temporary,  // the temporary file that its rewrite writes beside it
};

// A file that no output may replace or write into, and the temporary name that its rewrite
// uses beside it (see FileReplacement), as they are at the moment this is made: the name in
// its folder and the place its links lead to, each with the temporary name beside it, and the
// files that stand there. Made again for each write, since a rewrite by another process gives
// the file a new identity.
class GuardedFile {
 public:
  GuardedFile(const std::string& folder, std::string_view name, std::string_view temporary_name);
  GuardedMatch matchOf(const OutputTarget& target) const;
  // The same for a name in a folder and the file that stands there, where one does.
  GuardedMatch matchOf(const std::optional<FilePlace>& place,
                       const std::optional<FileIdentity>& identity) const;

 private:
  std::vector<FilePlace> file_places_;
  std::vector<FilePlace> temporary_places_;
  std::vector<FileIdentity> file_identities_;
  std::vector<FileIdentity> temporary_identities_;
};

}  // namespace nopeustesti
