#include "run_data/record_save.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "files/file_replacement.h"
#include "files/file_system.h"
#include "files/paths.h"
#include "run_data/result_record.h"
#include "text/failure.h"
#include "text/messages.h"
#include "text/terminal_text.h"

namespace nopeustesti {

namespace {

// The position (from 1) that a record with this total takes in the results file: the first
// record with a greater total, the end of the records, or the record at which reading failed.
// Equal totals keep their save order, so they do not stop the scan.
int findPlace(FileChannels& files, FileReplacement& replacement, float total) {
  int record = 1;
  try {
    files.adoptFile(kReadChannel, replacement.openForReading(), FileMode::Input);
    for (;; ++record) {
      readDescription(files, kReadChannel);
      if (readTimes(files, kReadChannel).total() > total) break;
    }
  } catch (const Failure&) {
  }
  return record;
}

// Every line the program writes ends with a line end, so a total that runs into the end of the
// file was cut short (" 20" cut to " 2"): the record is not complete and must not be rewritten.
// One that runs into a byte 26 with records behind it is that damage.
PhaseTimes readCompleteTimes(FileChannels& files) {
  const PhaseTimes times = readTimes(files, kReadChannel);
  if (!files.lastItemEndedLine(kReadChannel)) {
    files.failAtDamagedEndMark(kReadChannel);
    throw Failure(FailureKind::EndOfFile);
  }
  return times;
}

// The next description, or nothing at the end of the records. A record cut short fails.
std::optional<std::string> readNextDescription(FileChannels& files) {
  try {
    return readDescription(files, kReadChannel);
  } catch (const Failure& failure) {
    if (failure.kind() == FailureKind::EndOfFile) return std::nullopt;
    throw;
  }
}

void finishNewFile(FileChannels& files) {
  files.writeLine(kWriteChannel, "");
  files.syncFile(kWriteChannel);
  files.closeFile(kReadChannel);
  files.closeFile(kWriteChannel);
}

// Streams the old records into the temporary file with the new one at its place. Returns false,
// with the copy unfinished, on meeting a record whose total is below the one before it: a file
// joined from two or edited by hand, in which the place means nothing.
bool copyWithNewRecord(FileChannels& files, FileReplacement& replacement,
                       const ResultRecord& record, int place) {
  files.closeFile(kReadChannel);
  files.adoptFile(kReadChannel, replacement.openForReading(), FileMode::Input);
  files.adoptFile(kWriteChannel, replacement.createTemporary(), FileMode::Output);
  float previous_total = -std::numeric_limits<float>::infinity();
  const auto copy = [&](const std::string& description) {
    const PhaseTimes times = readCompleteTimes(files);
    if (times.total() < previous_total) return false;
    previous_total = times.total();
    files.writeLine(kWriteChannel, storedDescription(description));
    writeTimes(files, kWriteChannel, times);
    return true;
  };
  for (int copied = 1; copied < place; ++copied) {
    if (!copy(readDescription(files, kReadChannel))) return false;
  }
  writeRecord(files, kWriteChannel, record);
  while (const std::optional<std::string> description = readNextDescription(files)) {
    if (!copy(*description)) return false;
  }
  finishNewFile(files);
  return true;
}

// The temporary file anew with every record of the old file and the new one, in order of total,
// equal totals in file order and the new record behind them. Only for files out of order, which
// cannot be merged while streaming: their records are held in memory.
void writeInOrder(FileChannels& files, FileReplacement& replacement, const ResultRecord& record) {
  files.closeFile(kReadChannel);
  files.closeFile(kWriteChannel);
  std::vector<ResultRecord> records;
  files.adoptFile(kReadChannel, replacement.openForReading(), FileMode::Input);
  while (std::optional<std::string> description = readNextDescription(files)) {
    records.push_back({std::move(*description), readCompleteTimes(files)});
  }
  const auto by_total = [](const ResultRecord& a, const ResultRecord& b) {
    return a.times.total() < b.times.total();
  };
  std::stable_sort(records.begin(), records.end(), by_total);
  records.insert(std::upper_bound(records.begin(), records.end(), record, by_total), record);
  files.adoptFile(kWriteChannel, replacement.createTemporary(), FileMode::Output);
  for (const ResultRecord& each : records) writeRecord(files, kWriteChannel, each);
  finishNewFile(files);
}

// A temporary file left by another user's save that this user may not remove (a sticky folder,
// say): it stops every save of this user until its owner removes it.
bool isOthersTemporaryFile(const Failure& failure, const std::string& target_path) {
  return failure.kind() == FailureKind::AccessRefused &&
         failure.path() == joinedPath(parentFolderOf(target_path), kTemporaryFileName) &&
         ownedByAnotherUser(failure.path());
}

// Where the screen's lines say too little, the user is told what to do.
std::string explanationOf(const Failure& failure, const std::string& target_path) {
  if (isOthersTemporaryFile(failure, target_path)) {
    return tr(
        "the temporary file was left by a save of another user and cannot be removed by this "
        "one; its owner, or the folder's owner, can remove it");
  }
  switch (failure.kind()) {
    case FailureKind::FileLocked:
      return tr("the results file stayed locked by another save; try again");
    case FailureKind::TemporaryFileHeld:
      return tr(
          "the temporary file stayed locked by a save of another results file in this folder; "
          "try again");
    case FailureKind::EndMarkWithDataBehind:
      return tr(
          "the results file holds a byte 26 (Ctrl-Z, an old end-of-file mark) with records "
          "behind it, as a file joined from two may; a save would lose those records, so remove "
          "that byte by hand to make the file usable again");
    case FailureKind::HardLinked:
      return tr(
          "the results file has other hard links, which a save would part from it; link it "
          "with a symbolic link instead");
    case FailureKind::EndOfFile:
      // The file is not rewritten, since its last record may be cut (" 20" cut to " 2").
      if (lastLineLacksLineEnd(target_path)) {
        return tr(
            "the results file's last line has no line end, so its last record may be cut; "
            "check that record and add a line end by hand to make the file usable again");
      }
      return "";
    default:
      return "";
  }
}

// The two channels of one save, closed however it ends. After a failure what was written is of
// no use, and a close that cannot write it out changes nothing.
class SaveChannels {
 public:
  explicit SaveChannels(FileChannels& files) : files_(files) {}
  ~SaveChannels() {
    for (const int channel : {kReadChannel, kWriteChannel}) {
      try {
        files_.closeFile(channel);
      } catch (const Failure&) {
      }
    }
  }
  SaveChannels(const SaveChannels&) = delete;
  SaveChannels& operator=(const SaveChannels&) = delete;

 private:
  FileChannels& files_;
};

}  // namespace

SaveReport saveRecord(FileChannels& files, const ResultRecord& record) {
  SaveReport report;
  // Declared first, so that the channels are closed before the replacement removes its
  // temporary file and unlocks.
  std::optional<FileReplacement> replacement;
  const SaveChannels channels(files);
  try {
    // Held from the first read to the rename, so that the copy includes a save that another
    // program finished a moment ago.
    replacement.emplace(files.folder(), kResultsFileName, kTemporaryFileName,
                        files.replacementSettings());
    report.target_path = replacement->filePath();
    const int place = findPlace(files, *replacement, record.times.total());
    if (!copyWithNewRecord(files, *replacement, record, place)) {
      writeInOrder(files, *replacement, record);
    }
    const int folder_sync_error = replacement->replace();
    report.saved = true;
    // The rename has happened, so the result is saved; only its durability after a power cut
    // is in doubt.
    if (folder_sync_error != 0) {
      report.message =
          formatted(tr("the result was saved, but the folder could not be put on the disk (%s)"),
                    std::strerror(folder_sync_error));
    }
  } catch (const Failure& failure) {
    // A save that never got the lock still names the file it was waiting for.
    if (report.target_path.empty()) {
      report.target_path = finalTargetOf(joinedPath(files.folder(), kResultsFileName));
    }
    report.failure = failureReason(failure);
    const std::string& met = failure.path();
    if (!met.empty() && met != report.target_path &&
        met != joinedPath(files.folder(), kResultsFileName)) {
      report.failure_path = met;
    }
    report.message = explanationOf(failure, report.target_path);
  }
  return report;
}

void tellAboutSave(const SaveReport& report, const std::string& folder,
                   const std::string& shown_folder, std::FILE* err) {
  if (!report.message.empty()) std::fprintf(err, "nopeustesti: %s\n", report.message.c_str());
  if (report.saved) return;
  // Paths under the folder the channels name are shown under the folder as the user named it.
  const std::string channel_folder = joinedPath(folder, "");
  const auto shown = [&](const std::string& path) {
    const bool in_folder =
        channel_folder.empty() ? !path.starts_with('/') : path.starts_with(channel_folder);
    return in_folder ? joinedPath(shown_folder, path.substr(channel_folder.size())) : path;
  };
  std::string file = joinedPath(shown_folder, kResultsFileName);
  const std::string target = shown(report.target_path);
  if (target != file) {
    file = formatted(tr("%s (a link to %s)"), file.c_str(), target.c_str());
  }
  std::string reason = report.failure;
  if (!report.failure_path.empty()) {
    reason = formatted(tr("%s: %s"), withControlBytesEscaped(shown(report.failure_path)).c_str(),
                       reason.c_str());
  }
  std::fprintf(err, "nopeustesti: %s\n",
               formatted(tr("the result was not saved into %s: %s"),
                         withControlBytesEscaped(file).c_str(), reason.c_str())
                   .c_str());
}

}  // namespace nopeustesti
