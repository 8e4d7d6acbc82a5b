#pragma once

#include <cstdio>
#include <string>

#include "report/output_format.h"

namespace nopeustesti {

// Prints every saved result of the results file in folder, in the file's order and by the
// comparison table's reading rules: as the table's columns with a bar of block characters
// scaled to the fastest record (UTF-8), or as a JSON object holding them; a record whose total
// cannot be compared (0 or below) has no bar and a null speed ratio. Records before damage are
// printed and the damage told on err, and so is a last line without its line end. The messages name
// the file as shown_path, the way the user gave it. Returns the exit status: 0, or 1 for a damaged
// or unreadable file. A missing file is an empty table.
int printResultsTable(const std::string& folder, const std::string& shown_path, OutputFormat format,
                      std::FILE* out, std::FILE* err);

}  // namespace nopeustesti
