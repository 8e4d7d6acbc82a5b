#pragma once

#include <optional>
#include <string>

#include "text/result.h"

namespace nopeustesti {

// The folder --data-home keeps the results file in: $XDG_DATA_HOME/nopeustesti, or
// $HOME/.local/share/nopeustesti when XDG_DATA_HOME is unset, empty or not an absolute path
// (such a value is to be ignored). A home that is empty or not an absolute path is no home
// either: the folder would depend on where the program was started. Nothing when neither
// gives a folder.
std::optional<std::string> dataHomeFolder(const char* xdg_data_home, const char* home);

// Creates the folder with its missing parents and makes it the current directory, so that
// the program then works exactly as if started there. Otherwise why that cannot be done.
Result<void> enterResultsFolder(const std::string& folder);

}  // namespace nopeustesti
