#pragma once

#include <string>
#include <string_view>

#include "files/files.h"
#include "run_data/phase_times.h"

namespace nopeustesti {

inline constexpr std::string_view kResultsFileName = "vekaro42.dat";
inline constexpr std::string_view kTemporaryFileName = "valiaik.tmp";
inline constexpr int kReadChannel = 1;
inline constexpr int kWriteChannel = 2;

// One saved result: six lines in the results file, the description and then the five times.
struct ResultRecord {
  std::string description;
  PhaseTimes times;
};

// The description of the next record. The program writes one empty line, the end marker, after
// the last record; files joined end to end or merged by hand also have empty lines between
// records, and the records behind them count as well. So empty lines are passed over, and the
// end of the file (Failure EndOfFile) is the only end of the records.
std::string readDescription(FileChannels& files, int channel);
// Reads the six items of a record; all six are read before the caller sees any of them.
ResultRecord readRecord(FileChannels& files, int channel);
// Reads the five times that follow a description already read.
PhaseTimes readTimes(FileChannels& files, int channel);

void writeTimes(FileChannels& files, int channel, const PhaseTimes& times);
void writeRecord(FileChannels& files, int channel, const ResultRecord& record);

// The line under which a description is stored so that it reads back as one non-empty text
// item. Most descriptions are stored as they are. One of blanks only would read back as the
// empty text, the end marker, and one holding a comma would be split in two, so such a
// description is stored between double quotes (with any double quote in it made an
// apostrophe); a first non-blank double quote would start a quoted item and upset the lines
// behind it, so it is stored as an apostrophe. Line ends and end-of-file bytes, which only a
// damaged file can bring, become blanks.
std::string storedDescription(std::string_view description);

}  // namespace nopeustesti
