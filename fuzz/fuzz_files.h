#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace nopeustesti::fuzzing {

// One directory for the whole fuzzing process, made on first use.
const std::string& fuzzDirectory();
void writeWholeFile(const std::string& path, const unsigned char* data, std::size_t size);
std::string readWholeFile(const std::string& path);

}  // namespace nopeustesti::fuzzing
