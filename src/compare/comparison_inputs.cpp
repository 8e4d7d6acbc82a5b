#include "compare/comparison_inputs.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <system_error>
#include <utility>

#include "text/messages.h"
#include "text/terminal_text.h"

namespace nopeustesti {

namespace {

BadComparisonInput cannotRead(const std::string& path, int error) {
  return BadComparisonInput(formatted(tr("cannot read %s: %s"),
                                      withControlBytesEscaped(path).c_str(), std::strerror(error)));
}

// Why what a name leads to is no export a comparison can read, or nothing when it is a regular
// file (a link to one is one) or a folder, which is no file at all. Neither is opened.
std::optional<std::string> whyNotReadable(const std::string& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return std::string(std::strerror(errno));
  if (S_ISLNK(status.st_mode) && ::stat(path.c_str(), &status) != 0) {
    if (errno == ENOENT) return std::string(tr("a link that leads nowhere"));
    if (errno == ELOOP) return std::string(tr("a loop of links"));
    return std::string(std::strerror(errno));
  }
  if (S_ISREG(status.st_mode) || S_ISDIR(status.st_mode)) return std::nullopt;
  if (S_ISFIFO(status.st_mode)) return std::string(tr("a FIFO"));
  if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) return std::string(tr("a device"));
  if (S_ISSOCK(status.st_mode)) return std::string(tr("a socket"));
  return std::string(tr("not a regular file"));
}

std::vector<std::string> exportsInFolder(const std::string& folder,
                                         std::vector<LeftOutFile>& left_out) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  if (error) throw cannotRead(folder, error.value());
  std::vector<std::string> names;
  std::vector<LeftOutFile> unreadable;
  for (const fs::directory_entry& entry : entries) {
    const std::string name = entry.path().filename().string();
    if (!isExportFileName(name)) continue;
    const std::string path = (fs::path(folder) / name).string();
    if (std::optional<std::string> why = whyNotReadable(path)) {
      unreadable.push_back({path, std::move(*why)});
      continue;
    }
    // A folder named x.json is not an export; a link to an export is.
    std::error_code kind_error;
    if (!fs::is_regular_file(entry.path(), kind_error)) continue;
    names.push_back(name);
  }
  std::sort(unreadable.begin(), unreadable.end(),
            [](const LeftOutFile& a, const LeftOutFile& b) { return a.path < b.path; });
  left_out.insert(left_out.end(), unreadable.begin(), unreadable.end());
  if (names.empty()) {
    throw BadComparisonInput(formatted(tr("%s holds no exports (no *.json files directly in it)"),
                                       withControlBytesEscaped(folder).c_str()));
  }
  std::sort(names.begin(), names.end());
  std::vector<std::string> files;
  files.reserve(names.size());
  for (const std::string& name : names) files.push_back((fs::path(folder) / name).string());
  return files;
}

}  // namespace

bool isExportFileName(const std::string& name) {
  return name.ends_with(".json") && !name.starts_with(".");
}

std::vector<std::string> comparisonFiles(const std::vector<std::string>& paths) {
  return comparisonFileList(paths).files;
}

ComparisonFileList comparisonFileList(const std::vector<std::string>& paths) {
  ComparisonFileList list;
  std::vector<std::string>& files = list.files;
  std::vector<LeftOutFile>& left_out = list.left_out;
  std::set<std::pair<dev_t, ino_t>> taken;
  const auto take = [&](const std::string& file) {
    struct stat status {};
    // A file that cannot be looked at is named as it is, for the reader to say why.
    if (::stat(file.c_str(), &status) != 0 || taken.insert({status.st_dev, status.st_ino}).second) {
      files.push_back(file);
    } else {
      list.named_again.push_back(file);
    }
  };
  for (const std::string& path : paths) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) throw cannotRead(path, errno);
    if (!S_ISDIR(status.st_mode)) {
      take(path);
      continue;
    }
    for (const std::string& file : exportsInFolder(path, left_out)) take(file);
  }
  return list;
}

}  // namespace nopeustesti
