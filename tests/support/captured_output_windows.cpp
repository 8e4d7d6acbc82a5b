// Windows has no streams in memory (open_memstream): the two streams are scratch files, opened
// in binary mode so that the bytes read back are the bytes written.
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>

#include <windows.h>

#include "support/captured_output.h"

namespace nopeustesti::testing {

namespace {

std::filesystem::path scratchFile(const char* stream) {
  static std::atomic<unsigned> count{0};
  return std::filesystem::temp_directory_path() /
         ("nopeustesti-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(count++) +
          "-" + stream);
}

std::string readAndRemove(const std::filesystem::path& file) {
  std::string bytes;
  {
    std::ifstream in(file, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
  return bytes;
}

}  // namespace

CapturedOutput captureOutput(const std::function<int(std::FILE* out, std::FILE* err)>& body) {
  const std::filesystem::path out_file = scratchFile("out");
  const std::filesystem::path err_file = scratchFile("err");
  std::FILE* out = _wfopen(out_file.c_str(), L"wb");
  std::FILE* err = _wfopen(err_file.c_str(), L"wb");
  if (out == nullptr || err == nullptr) throw std::runtime_error("cannot open scratch streams");
  CapturedOutput captured;
  captured.status = body(out, err);
  std::fclose(out);
  std::fclose(err);
  captured.out = readAndRemove(out_file);
  captured.err = readAndRemove(err_file);
  return captured;
}

}  // namespace nopeustesti::testing
