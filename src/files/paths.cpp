/*
 * Joins and splits paths purely as text, without asking the disk, so links and ".." stay as
 * written.
 */
#include "files/paths.h"

namespace nopeustesti {

std::string joinedPath(const std::string& folder, std::string_view name) {
  std::string path = folder;
  if (!path.empty() && path.back() != '/') path.push_back('/');
  path.append(name);
  return path;
}

std::string parentFolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  // "out/a.txt" gives "out", and so does "out/".
  return path.substr(0, slash);
}

}  // namespace nopeustesti
