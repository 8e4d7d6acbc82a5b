#include "results/save_result.h"

#include "results/result_record.h"

namespace nopeustesti {

namespace {

// The position (from 1) that a record with this total takes in the results file: the first
// record with a greater total, the end marker, the end of the file, or the record at which
// reading failed. Equal totals keep their save order, so they do not stop the scan.
int findPlace(FileChannels& files, float total) {
  int record = 1;
  try {
    files.openFile(kResultsFileName, kReadChannel, FileMode::Input);
    for (;; ++record) {
      if (files.readItem(kReadChannel, kTextItem).empty()) break;
      if (readTimes(files, kReadChannel).total > total) break;
    }
  } catch (const Failure&) {
  }
  return record;
}

// Every line the program writes ends with a line end, so a total that runs into the end of the
// file was cut short (" 20" cut to " 2"): the record is not complete and must not be rewritten.
PhaseTimes readCompleteTimes(FileChannels& files) {
  const PhaseTimes times = readTimes(files, kReadChannel);
  if (!files.lastItemEndedLine(kReadChannel)) throw Failure(FailureKind::EndOfFile);
  return times;
}

void copyRecord(FileChannels& files, const std::string& description) {
  files.writeLine(kWriteChannel, storedDescription(description));
  writeTimes(files, kWriteChannel, readCompleteTimes(files));
}

// Copies records from the old file up to its end marker, or up to its end when the file stops
// right after a complete record. A record cut short fails the copy.
void copyRemainingRecords(FileChannels& files) {
  for (;;) {
    std::string description;
    try {
      description = files.readItem(kReadChannel, kTextItem);
    } catch (const Failure& failure) {
      if (failure.kind() == FailureKind::EndOfFile) return;
      throw;
    }
    if (description.empty()) return;
    copyRecord(files, description);
  }
}

bool resultsFileMissing(FileChannels& files) {
  try {
    files.openFile(kResultsFileName, kReadChannel, FileMode::Input);
  } catch (const Failure& failure) {
    if (failure.kind() == FailureKind::FileNotFound) return true;
    throw;
  }
  return false;
}

// The new results file is written whole into the temporary file, put on the disk, and then
// renamed over the old one in one step: at every moment the results file holds either all the
// old records or all the new ones.
void writeNewResultsFile(FileChannels& files, const ResultRecord& record, int place) {
  files.closeFile(kReadChannel);
  const bool first_save = resultsFileMissing(files);
  files.openFile(kTemporaryFileName, kWriteChannel, FileMode::Output);
  if (!first_save) {
    for (int copied = 1; copied < place; ++copied) {
      copyRecord(files, files.readItem(kReadChannel, kTextItem));
    }
  }
  writeRecord(files, kWriteChannel, record);
  if (!first_save) copyRemainingRecords(files);
  files.writeLine(kWriteChannel, "");
  files.syncFile(kWriteChannel);
  files.closeFile(kReadChannel);
  files.closeFile(kWriteChannel);
  files.replaceFile(kTemporaryFileName, kResultsFileName);
}

void reportSuccess(Console& console) {
  console.setColor(10);
  console.locate(16, 15);
  console.printText("Tulokset tallennettu!", LineEnd::Yes);
  console.waitKey();
}

void reportFailure(Console& console) {
  console.setColor(10);
  console.locate(16, 15);
  console.printText("Tuloksia ei tallennettu!", LineEnd::Yes);
  console.locate(17, 10);
  console.printText("Varmista, etteiv\x84t tiedostot ole kirjoitussuojattuja", LineEnd::Yes);
  console.locate(18, 10);
  console.printText("tai ettei ohjelmaa ajeta esim. cd-levylt\x84!", LineEnd::Yes);
  console.waitKey();
  // What was written is of no use now; a close that cannot write it out changes nothing.
  for (const int channel : {kReadChannel, kWriteChannel}) {
    try {
      console.files().closeFile(channel);
    } catch (const Failure&) {
    }
  }
}

}  // namespace

Screen saveResult(ProgramState& state) {
  Console& console = state.console;
  FileChannels& files = console.files();
  const ResultRecord record{state.description, state.times};
  const int place = findPlace(files, record.times.total);
  try {
    writeNewResultsFile(files, record, place);
  } catch (const Failure&) {
    reportFailure(console);
    return Screen::ComparisonTable;
  }
  reportSuccess(console);
  return Screen::ComparisonTable;
}

}  // namespace nopeustesti
