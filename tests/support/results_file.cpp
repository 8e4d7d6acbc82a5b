/*
 * Builds results files as plain strings and reads them back through the program's own
 * FileChannels. Digits become padded number lines in recordOf, recordBytes joins a record's lines,
 * and resultsFileBytes joins the records and closes them. The numbered and Kone records are
 * ready-made data on top of these, and readBack goes the opposite way, from a file to its
 * descriptions and totals.
 */
#include "support/results_file.h"

#include <cstdio>

#include "files/files.h"
#include "text/failure.h"

namespace nopeustesti::testing {

std::string numberText(std::string_view digits) {
  std::string text;
  text.reserve(digits.size() + 2);
  text.push_back(' ');
  text.append(digits);
  text.push_back(' ');
  return text;
}

RecordLines recordOf(std::string_view description_line,
                     const std::array<std::string_view, 5>& numbers) {
  RecordLines record{std::string(description_line), {}};
  for (std::size_t k = 0; k < numbers.size(); ++k) record.numbers[k] = numberText(numbers[k]);
  return record;
}

std::string recordBytes(const RecordLines& record, std::string_view line_end) {
  std::string bytes = record.description;
  bytes.append(line_end);
  for (const std::string& number : record.numbers) bytes.append(number).append(line_end);
  return bytes;
}

std::string recordBytes(std::string_view description_line,
                        const std::array<std::string_view, 5>& numbers) {
  return recordBytes(recordOf(description_line, numbers));
}

std::string resultsFileBytes(const std::vector<RecordLines>& records, bool end_marker,
                             std::string_view line_end) {
  std::string bytes;
  for (const RecordLines& record : records) bytes.append(recordBytes(record, line_end));
  // The end marker is an empty line; without it the bytes stop right after the last record.
  if (end_marker) bytes.append(line_end);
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

std::string koneDescription(int n) {
  // Two digits are the least width, not the most: 7 gives "Kone 07" and 100 gives "Kone 100".
  char text[16];
  std::snprintf(text, sizeof text, "Kone %02d", n);
  return text;
}

std::vector<RecordLines> koneRecords(int count) {
  std::vector<RecordLines> records;
  for (int n = 1; n <= count; ++n) {
    const std::string k = std::to_string(n);
    // Record 7 holds " 7 ", " 7.5 ", " .25 ", " 107 " and the total " 70 ".
    records.push_back(recordOf(
        koneDescription(n), {k, k + ".5", ".25", std::to_string(100 + n), std::to_string(10 * n)}));
  }
  return records;
}

ReadBack readBack(const std::string& directory, std::string_view name) {
  ReadBack result;
  FileChannels files(directory);
  try {
    files.openFile(name, 1, FileMode::Input);
    for (;;) {
      std::string description = files.readText(1);
      // An empty description is taken as the end marker, so a record needs a non-empty description
      // line to be read as one.
      if (description.empty()) {
        result.endMarkerFound = true;
        break;
      }
      for (int phase = 1; phase <= 4; ++phase) files.readNumber(1);
      // Both lists grow only after the record's last number is read, so a Failure in the middle of
      // a record leaves them equally long and without that record.
      result.totals.push_back(files.readNumber(1));
      result.descriptions.push_back(std::move(description));
    }
  } catch (const Failure& failure) {
    result.failure = failure.what();
  }
  return result;
}

}  // namespace nopeustesti::testing
