#pragma once

#include <string>
#include <string_view>

namespace nopeustesti {

// The name inside the folder: "folder/name", without doubling a "/" that ends the folder; the
// bare name when the folder is "".
std::string joinedPath(const std::string& folder, std::string_view name);

// The directory part of a path: "." for a bare name, "/" for a name in the root.
std::string parentFolderOf(const std::string& path);

}  // namespace nopeustesti
