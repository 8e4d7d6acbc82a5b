#pragma once

#include <cstdio>
#include <functional>
#include <string>

namespace nopeustesti::testing {

// What a call wrote on its two streams, and what it returned.
struct CapturedOutput {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs body with an output and an error stream in memory.
CapturedOutput captureOutput(const std::function<int(std::FILE* out, std::FILE* err)>& body);

}  // namespace nopeustesti::testing
