#pragma once

#include <string>

#include "files/output_target.h"

namespace nopeustesti {

// The results file of the folder and its temporary file, as they are now: what no export or
// chart may replace or write into.
GuardedFile resultsFilesIn(const std::string& results_folder);

// Why a target of that kind is not written (Folder, Socket, BlockDevice, Unreachable), as a
// message gives it after "cannot write FILE: "; "" for the kinds that are written.
std::string whyNotWritten(OutputKind kind, int error);

// Why an output that leads to the results file or its temporary file is refused, in the same
// place; "" for None.
std::string whyRefused(GuardedMatch match);

}  // namespace nopeustesti
