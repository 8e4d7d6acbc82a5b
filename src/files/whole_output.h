#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "files/output_target.h"

namespace nopeustesti {

// How the write of an output ended.
struct OutputWritten {
  OutputKind kind = OutputKind::Unreachable;  // what the name led to when it was written
  // Not None: the name led to the guarded file or its temporary file, and nothing was written.
  GuardedMatch refused = GuardedMatch::None;
  int error = 0;  // the error number of the write, its sync or its close; 0 when written
  bool written() const {
    return refused == GuardedMatch::None && error == 0 &&
           (kind == OutputKind::NewFile || kind == OutputKind::RegularFile ||
            kind == OutputKind::Stream);
  }
};

// Writes an output where its name leads at this moment (lookUpOutputTarget), unless that is the
// guarded file or its temporary file, however the name gets there.
// - A file, or a new name, is written whole or not at all: a temporary file in the final
//   folder (".<name>.XXXXXX", shortened to fit the folder's longest name, which readers of a
//   folder of exports skip) is written, put on the disk, and renamed over the name. Every step
//   is taken in the folder held open since the look-up and never follows a link, so that a
//   change of the path afterwards can at worst have the swapped name itself replaced. The
//   name is checked against the guarded file once more right before the rename.
// - A FIFO or a character device, or a name in /proc for a file open in this process, is
//   opened as it is (never created) and written into, after what it already holds; the file
//   opened is checked against the guarded file before a byte is written.
// - A folder, a socket or a block device is never written.
OutputWritten writeOutputWhole(const std::string& path, const GuardedFile& guarded,
                               std::string_view bytes);

// The writer's steps, which work in the target's held folder: the system's part (file_system.h).
struct OutputWriter {
  // A new name or a regular file, replaced whole by a temporary file beside it.
  static OutputWritten replaceInFolder(const OutputTarget& target, const GuardedFile& guarded,
                                       std::string_view bytes);
  // A FIFO, a character device or a name in /proc for an open file, written into.
  static OutputWritten writeIntoStream(const OutputTarget& target, const GuardedFile& guarded,
                                       std::string_view bytes);
};

// The temporary name for a file of that name: ".<name>.<suffix>", with as much of the name as
// fits in longest_name bytes (cut between characters of UTF-8), so that it never ends as the
// name does and a name that fits always has a temporary name that fits.
std::string temporaryNameFor(const std::string& name, std::string_view suffix,
                             std::size_t longest_name);

}  // namespace nopeustesti
