#pragma once

#include <string>

namespace nopeustesti {

// What the name given for an export or a chart leads to, and so how it is written.
enum class ExportTargetKind {
  NewFile,      // nothing there yet, or a link that leads nowhere: created at final_path
  RegularFile,  // replaced at final_path, so that the links that lead there stay links
  // A FIFO, a character device (/dev/null, a terminal), or a file open in this process that a
  // name in /proc stands for (/dev/stdout, /dev/fd/N): written into as it is, never replaced.
  Stream,
  Folder,       // never written
  Socket,       // never written
  BlockDevice,  // never written: a disk is no place for a report
  Unreachable,  // the name cannot be followed (a link loop, a folder that cannot be read)
};

struct ExportTarget {
  ExportTargetKind kind = ExportTargetKind::NewFile;
  // For NewFile and RegularFile: where the file really is, every symbolic link followed.
  std::string final_path;
  int error = 0;  // for Unreachable: the error number met on the way
};

// Follows the name's symbolic links one by one, as the kernel would, to what they lead to.
ExportTarget exportTargetOf(const std::string& path);

// Why a target of that kind is not written (Folder, Socket, BlockDevice, Unreachable), as a
// message gives it after "cannot write FILE: ".
std::string whyNotWritten(const ExportTarget& target);

}  // namespace nopeustesti
