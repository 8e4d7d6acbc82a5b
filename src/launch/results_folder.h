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

// The same folder on Windows: %LOCALAPPDATA%\nopeustesti, where LOCALAPPDATA is an absolute
// path (a drive's, "C:\Users\...", or a share's, "\\server\..."); nothing otherwise.
std::optional<std::string> windowsDataHomeFolder(const char* local_app_data);

// This system's folder for --data-home, from its environment (and on Linux the account's home
// when HOME is not set at all); nothing when it gives none, and then the message that says so.
std::optional<std::string> dataHomeOfThisSystem();
const char* noDataHomeMessage();

// Creates the folder with its missing parents and makes it the current directory, so that
// the program then works exactly as if started there. Otherwise why that cannot be done.
Result<void> enterResultsFolder(const std::string& folder);

}  // namespace nopeustesti
