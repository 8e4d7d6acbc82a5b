/*
 * Turns the paths a user names into the list of export files to read. Each path is looked at
 * first: a file is taken as it is, while a folder is listed, filtered by name and kind, and
 * sorted. Both ways end in one step that compares device and inode, so a file reached twice enters
 * the list once and its later names are kept apart. A path that fails the first look ends the
 * whole call with an exception.
 */
#include "compare/comparison_inputs.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <system_error>
#include <utility>

#include "files/file_kinds.h"
#include "text/messages.h"
#include "text/terminal_text.h"

namespace nopeustesti {

namespace {

BadComparisonInput cannotRead(const std::string& path, int error) {
  return BadComparisonInput(formatted(tr("cannot read %s: %s"),
                                      withControlBytesEscaped(path).c_str(), std::strerror(error)));
}

std::vector<std::string> exportsInFolder(const std::string& folder,
                                         std::vector<LeftOutFile>& left_out) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::directory_iterator entries(systemPathOf(folder), error);
  if (error) throw cannotRead(folder, error.value());
  std::vector<std::string> names;
  std::vector<LeftOutFile> unreadable;
  for (const fs::directory_entry& entry : entries) {
    const std::string name = nameOfSystemPath(entry.path().filename());
    if (!isExportFileName(name)) continue;
    const std::string path = nameOfSystemPath(systemPathOf(folder) / systemPathOf(name));
    // Tested before the regular-file check below, which would drop these names without a reason to
    // report.
    if (std::optional<std::string> why = whyNoFileToRead(path)) {
      unreadable.push_back({path, std::move(*why)});
      continue;
    }
    // A folder named x.json is not an export; a link to an export is.
    std::error_code kind_error;
    // With an error code the check returns false instead of throwing, so an entry whose kind
    // cannot be found is skipped.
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
  // Directory iteration has no set order; sorting makes the list the same on each call.
  std::sort(names.begin(), names.end());
  std::vector<std::string> files;
  files.reserve(names.size());
  for (const std::string& name : names) {
    files.push_back(nameOfSystemPath(systemPathOf(folder) / systemPathOf(name)));
  }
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
  std::set<std::pair<std::uint64_t, std::uint64_t>> taken;
  const auto take = [&](const std::string& file) {
    const LookedAt looked = lookAt(file);
    // A file that cannot be looked at is named as it is, for the reader to say why.
    if (looked.error != 0 || taken.insert({looked.identity.device, looked.identity.inode}).second) {
      files.push_back(file);
    } else {
      list.named_again.push_back(file);
    }
  };
  for (const std::string& path : paths) {
    const LookedAt looked = lookAt(path);
    if (looked.error != 0) throw cannotRead(path, looked.error);
    if (!looked.folder) {
      take(path);
      continue;
    }
    for (const std::string& file : exportsInFolder(path, left_out)) take(file);
  }
  return list;
}

}  // namespace nopeustesti
