#include "files/paths.h"

namespace nopeustesti {

std::string joinedPath(const std::string& folder, std::string_view name) {
  std::string path = folder;
  if (!path.empty() && path.back() != '/') path.push_back('/');
  path.append(name);
  return path;
}

}  // namespace nopeustesti
