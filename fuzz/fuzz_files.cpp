/*
 * Gives a fuzz target real files to work on: bytes go whole into one temporary directory per
 * process and come back whole. A directory or write that fails aborts, while a file that cannot be
 * opened reads as empty.
 */
#include "fuzz_files.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace nopeustesti::fuzzing {

const std::string& fuzzDirectory() {
  static const std::string directory = [] {
    std::string pattern = "/tmp/nopeustesti-fuzz-XXXXXX";
    // mkdtemp overwrites the six X characters in place, so pattern holds the real path afterwards.
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
  }();
  return directory;
}

void writeWholeFile(const std::string& path, const unsigned char* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out) std::abort();
}

std::string readWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace nopeustesti::fuzzing
