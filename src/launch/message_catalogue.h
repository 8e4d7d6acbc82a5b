#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace nopeustesti {

// Where the message catalogues are, for the program that runs: the first of catalogueRootsFor's
// places that holds a catalogue of one of the program's languages, else the installed folder.
std::string catalogueRoot();

// The places a program file looks for its catalogues, in order: locale/ beside it (its build
// folder, which holds locale/<language>/LC_MESSAGES/nopeustesti.mo), the installation's folder
// reached from the program's own folder (../share/locale from <prefix>/bin, which holds for a
// moved prefix or a package unpacked anywhere), and the folder the build was installed into.
std::vector<std::filesystem::path> catalogueRootsFor(const std::filesystem::path& program_file);

// Whether root holds the program's catalogue of one of the languages.
bool holdsCatalogue(const std::filesystem::path& root, const std::vector<std::string>& languages);

// The running program's own file, with no link left in its path (/proc/self/exe followed on
// Linux, the module's file on Windows); empty when the system does not tell it.
std::filesystem::path runningProgramFile();

// The program's own message when no display can be found for the window: nothing when
// SDL_VIDEODRIVER names a driver (a Linux console's kmsdrm, say, which needs no display
// variable), or DISPLAY or WAYLAND_DISPLAY names a display. Asked before the window library
// starts, so that its own complaints do not come first. Always nothing on Windows, whose
// desktop is there for every program the user starts.
std::optional<std::string> missingDisplayMessage();

}  // namespace nopeustesti
