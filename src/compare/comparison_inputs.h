#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace nopeustesti {

// A path of the comparison that gives no export: missing, unreadable, or a folder without any.
// what() names it and says why, in the user's language.
class BadComparisonInput : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Whether a name in a folder is that of an export to compare: it ends in ".json" and does not
// start with ".", which hides a file and marks an export still being written (under a name of
// its own beside its target, renamed into place once complete). Other temporary names, such as
// "kone1.json.tmp", do not end in ".json".
bool isExportFileName(const std::string& name);

// The files that the paths name, in their order: a file as it is, a folder as the *.json
// files directly in it (and links to such files), in the byte order of their names, without
// any name isExportFileName refuses. A file named again (the baseline given first and then in
// its folder, or through a link) is read once, in its first place, so that its samples are not
// counted twice. Throws BadComparisonInput for a path that does not exist or cannot be listed,
// and for a folder with no export in it.
std::vector<std::string> comparisonFiles(const std::vector<std::string>& paths);

// A name in a folder that looks like an export but is nothing a comparison can read: a link
// that leads nowhere or round in a loop, a FIFO, a device or a socket. Found by looking at the
// name alone (lstat, stat), never by opening it: a FIFO would wait for a writer.
struct LeftOutFile {
  std::string path;  // as the folder's name and the file's
  std::string why;   // in the user's language
};

// The files that the paths name, as comparisonFiles gives them, and what else the paths led to.
struct ComparisonFileList {
  std::vector<std::string> files;
  // What a folder holds under an export's name that cannot be read as one, in the order met; a
  // folder named like an export is left out without a word, as it is no file.
  std::vector<LeftOutFile> left_out;
  // The paths that named a file again, as given, each read in its first place alone.
  std::vector<std::string> named_again;
};
ComparisonFileList comparisonFileList(const std::vector<std::string>& paths);

}  // namespace nopeustesti
