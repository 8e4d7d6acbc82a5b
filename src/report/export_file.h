#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "text/result.h"

namespace nopeustesti {

// Writes an export or a chart where its name leads at this moment (see writeOutputWhole);
// otherwise why it cannot be written, as a message gives it after "cannot write FILE: ".
// - A file, or a new name, is written whole or not at all: a temporary file beside the file
//   the name's symbolic links lead to (".<name>.XXXXXX", which readers of a folder of exports
//   skip) is put on the disk and renamed over that file. The links stay links, a reader never
//   sees half a file, and a failure leaves nothing behind.
// - A FIFO or a character device (/dev/null, a terminal), or a name in /proc for a file open
//   in this process (/dev/stdout), is opened as it is and written into, after what it already
//   holds; a FIFO's open waits for a reader, as a shell's redirection does.
// - A folder, a socket or a block device is never written.
// - The results file of the current directory (the results folder of the terminal modes) and
//   its temporary file are never written, whatever name, link or folder leads there when the
//   write happens: the same refusal as before the run, with nothing written or removed.
Result<void> writeFileWhole(const std::string& path, const std::function<void(std::FILE*)>& write);

}  // namespace nopeustesti
