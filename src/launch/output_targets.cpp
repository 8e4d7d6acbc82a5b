#include "launch/output_targets.h"

#include <sys/stat.h>

#include <string_view>
#include <vector>

#include "console/messages.h"
#include "console/paths.h"
#include "console/system_errors.h"
#include "console/terminal_text.h"
#include "report/export_target.h"
#include "run_data/result_record.h"

namespace nopeustesti {

namespace {

struct FileId {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileId& other) const {
    return device == other.device && inode == other.inode;
  }
};

// The file a name leads to, links followed; nothing when there is none.
std::optional<FileId> idOf(const std::string& path) {
  struct stat status;
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return FileId{status.st_dev, status.st_ino};
}

// A name in a folder, the folder known by its identity whatever path leads to it.
struct Place {
  FileId folder;
  std::string name;
  bool operator==(const Place& other) const { return folder == other.folder && name == other.name; }
};

std::optional<Place> placeOf(const std::string& path) {
  const auto folder = idOf(parentDirectoryOf(path));
  if (!folder) return std::nullopt;
  const std::size_t slash = path.find_last_of('/');
  return Place{*folder, slash == std::string::npos ? path : path.substr(slash + 1)};
}

// Where a file written at that name ends up: the final target of its links.
std::string finalPathOf(const ExportTarget& target, const std::string& path) {
  const bool placed =
      target.kind == ExportTargetKind::NewFile || target.kind == ExportTargetKind::RegularFile;
  return placed ? target.final_path : path;
}

// The results file and its temporary file, as places and as files, so that no name, link or
// hard link that leads to either is written.
struct ResultsFiles {
  std::vector<Place> results_places;
  std::vector<Place> temporary_places;
  std::vector<FileId> results_ids;
  std::vector<FileId> temporary_ids;
};

ResultsFiles resultsFilesIn(const std::string& folder) {
  ResultsFiles files;
  const std::string named = joinedPath(folder, kResultsFileName);
  // A save replaces the file where its links lead, with the temporary file beside it there.
  const std::string real = finalPathOf(exportTargetOf(named), named);
  const auto add_place = [](std::vector<Place>* places, const std::string& path) {
    if (const auto place = placeOf(path)) places->push_back(*place);
  };
  add_place(&files.results_places, named);
  add_place(&files.results_places, real);
  for (const std::string& temporary : {joinedPath(folder, kTemporaryFileName),
                                       joinedPath(parentDirectoryOf(real), kTemporaryFileName)}) {
    add_place(&files.temporary_places, temporary);
    if (const auto id = idOf(temporary)) files.temporary_ids.push_back(*id);
  }
  if (const auto id = idOf(named)) files.results_ids.push_back(*id);
  return files;
}

template <typename T>
bool among(const std::vector<T>& all, const std::optional<T>& one) {
  if (!one) return false;
  for (const T& each : all) {
    if (each == *one) return true;
  }
  return false;
}

// Why the file must not be written there; "" when it may be.
std::string whyRefused(const std::string& path, const ResultsFiles& files) {
  const ExportTarget target = exportTargetOf(path);
  switch (target.kind) {
    case ExportTargetKind::Folder:
    case ExportTargetKind::Socket:
    case ExportTargetKind::BlockDevice:
      return whyNotWritten(target);
    case ExportTargetKind::Unreachable:  // told when it is written, as any file that fails
    case ExportTargetKind::NewFile:
    case ExportTargetKind::RegularFile:
    case ExportTargetKind::Stream:
      break;
  }
  const auto id = idOf(path);
  const auto place = placeOf(finalPathOf(target, path));
  if (among(files.results_ids, id) || among(files.results_places, place)) {
    return tr("it is the results file");
  }
  if (among(files.temporary_ids, id) || among(files.temporary_places, place)) {
    return tr("it is the results file's temporary file");
  }
  return "";
}

const char* optionOf(OutputFormat format) {
  switch (format) {
    case OutputFormat::Json:
      return "--export-json";
    case OutputFormat::Csv:
      return "--export-csv";
    case OutputFormat::Markdown:
      return "--export-markdown";
    case OutputFormat::Text:
      break;
  }
  return "--export";
}

UsageError refusal(const char* option, const std::string& path, const std::string& why) {
  std::string file = "'";
  file += withControlBytesEscaped(path);
  file += '\'';
  return {std::string(option) + ": " +
          formatted(tr("cannot write %s: %s"), file.c_str(), why.c_str())};
}

}  // namespace

std::optional<UsageError> refusedOutputTarget(const CommandLineOptions& options,
                                              const std::string& results_folder) {
  const ResultsFiles files = resultsFilesIn(results_folder);
  for (const auto& [format, path] : options.exports) {
    if (path == "-") continue;
    const std::string why = whyRefused(path, files);
    if (!why.empty()) return refusal(optionOf(format), path, why);
  }
  if (const auto& chart = options.compare.plot_path) {
    const std::string why = whyRefused(*chart, files);
    if (!why.empty()) return refusal("--plot", *chart, why);
  }
  return std::nullopt;
}

}  // namespace nopeustesti
