#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace nopeustesti::testing {

// A fresh directory under the system's temporary directory, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

  // Whole-file helpers for fixtures.
  std::string read(const std::string& name) const;
  void write(const std::string& name, const std::string& bytes) const;
  bool exists(const std::string& name) const;

 private:
  std::string path_;
};

// The names in a folder, sorted: a temporary file left behind shows here.
std::vector<std::string> namesIn(const std::string& folder);

}  // namespace nopeustesti::testing
