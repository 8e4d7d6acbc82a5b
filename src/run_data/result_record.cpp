/*
 * Stores and reloads a record as one description line followed by its times. Reading and writing
 * walk the items in the same order, so a change of order on one side must be made on the other.
 * storedDescription stands between them and gives the line a form that the item reader takes back
 * whole.
 */
#include "run_data/result_record.h"

namespace nopeustesti {

PhaseTimes readTimes(FileChannels& files, int channel) {
  PhaseTimes times;
  for (float& seconds : times.seconds) seconds = files.readNumber(channel);
  return times;
}

std::string readDescription(FileChannels& files, int channel) {
  for (;;) {
    std::string description = files.readText(channel);
    if (!description.empty()) return description;
  }
}

ResultRecord readRecord(FileChannels& files, int channel) {
  ResultRecord record;
  record.description = readDescription(files, channel);
  record.times = readTimes(files, channel);
  return record;
}

void writeTimes(FileChannels& files, int channel, const PhaseTimes& times) {
  for (const float seconds : times.seconds) files.writeLine(channel, seconds);
}

void writeRecord(FileChannels& files, int channel, const ResultRecord& record) {
  files.writeLine(channel, storedDescription(record.description));
  writeTimes(files, channel, record.times);
}

std::string storedDescription(std::string_view description) {
  std::string stored(description);
  // Typed descriptions never hold these; one read from a damaged file may.
  for (char& c : stored) {
    if (c == '\r' || c == '\n' || c == '\x1a') c = ' ';
  }
  // Searched after the replacement above, so a text of line ends alone also counts as blanks and
  // is quoted.
  const std::size_t first = stored.find_first_not_of(' ');
  if (first == std::string::npos || stored.find(',') != std::string::npos) {
    for (char& c : stored) {
      if (c == '"') c = '\'';
    }
    return '"' + stored + '"';
  }
  // Only a leading quote matters: "abc" becomes 'abc", and quotes further in stay as they are.
  if (stored[first] == '"') stored[first] = '\'';
  return stored;
}

}  // namespace nopeustesti
