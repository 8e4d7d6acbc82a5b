#pragma once

#include <cstdio>
#include <functional>
#include <string>

namespace nopeustesti {

// Writes a file whole or not at all: write fills a temporary file beside path (named
// ".<name>.XXXXXX", which readers of a folder of exports skip), which is put on the disk and
// renamed over path. A reader never sees half a file. False, with *error set and nothing left
// behind, when the file cannot be written.
bool writeFileWhole(const std::string& path, const std::function<void(std::FILE*)>& write,
                    std::string* error);

}  // namespace nopeustesti
