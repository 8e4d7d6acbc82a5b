#pragma once

#include <optional>
#include <string>

#include "launch/command_line.h"

namespace nopeustesti {

// Refuses, before anything is measured or compared, an export (--export-json, --export-csv,
// --export-markdown) or a chart (--plot) that would harm what it replaced: a folder, a socket,
// a block device, the results file of results_folder (by its name, through a symbolic link, or
// as another hard link of it) and its temporary file (the name in results_folder, or beside the
// file the results file links to, or the same file). Two outputs into one file (the same file
// where it exists, else the same name in the same folder), or two onto standard output ("-",
// a name that leads to standard output such as /dev/stdout, and --json beside an export to
// "-") are refused too. The usage error names the options and the file; nothing when every
// one may be written. Relative names are taken from the current directory, as the modes take
// them. The writes look again when they happen (writeFileWhole): this check only spares a
// plain mistake the measurement.
std::optional<UsageError> refusedOutputTarget(const CommandLineOptions& options,
                                              const std::string& results_folder);

}  // namespace nopeustesti
