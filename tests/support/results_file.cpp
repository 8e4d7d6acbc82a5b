#include "support/results_file.h"

#include "console/failure.h"
#include "console/files.h"

namespace nopeustesti::testing {

std::string numberLine(std::string_view digits) {
  std::string line;
  line.reserve(digits.size() + 4);
  line.push_back(' ');
  line.append(digits);
  line.append(" \r\n");
  return line;
}

std::string recordBytes(std::string_view description_line,
                        const std::array<std::string_view, 5>& numbers) {
  std::string bytes(description_line);
  bytes.append("\r\n");
  for (const std::string_view digits : numbers) bytes.append(numberLine(digits));
  return bytes;
}

std::string numberedRecord(int n) {
  const std::string digits = std::to_string(n);
  return recordBytes("Kone " + digits, {"1", "2", "3", "4", digits});
}

std::string numberedRecords(int first, int last) {
  std::string bytes;
  for (int n = first; n <= last; ++n) bytes.append(numberedRecord(n));
  return bytes;
}

ReadBack readBack(const std::string& directory, std::string_view name) {
  ReadBack result;
  FileChannels files(directory);
  try {
    files.openFile(name, 1, FileMode::Input);
    for (;;) {
      std::string description = files.readText(1);
      if (description.empty()) {
        result.endMarkerFound = true;
        break;
      }
      for (int phase = 1; phase <= 4; ++phase) files.readNumber(1);
      result.totals.push_back(files.readNumber(1));
      result.descriptions.push_back(std::move(description));
    }
  } catch (const Failure& failure) {
    result.failure = failure.what();
  }
  return result;
}

}  // namespace nopeustesti::testing
