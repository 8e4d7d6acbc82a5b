#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace nopeustesti::testing {

// The bytes of results files, spelt out by hand so that a test's expectation does not come
// from the code it tests.

// The line that closes the records.
inline constexpr std::string_view kEndMarker = "\r\n";

// One record as the results file holds it: the description line and the five number lines
// (phase 1 to 4, total), each given without its line end, exactly as the bytes stand.
struct RecordLines {
  std::string description;
  std::array<std::string, 5> numbers;
};

// A number as the program writes it in its default form: a blank, the digits, a blank.
std::string numberText(std::string_view digits);

// The record with the description line as given and the five numbers (phase 1 to 4 and the
// total) each given as the digits of its default form.
RecordLines recordOf(std::string_view description_line,
                     const std::array<std::string_view, 5>& numbers);

// The six lines of one record, each ended by line_end.
std::string recordBytes(const RecordLines& record, std::string_view line_end = "\r\n");
std::string recordBytes(std::string_view description_line,
                        const std::array<std::string_view, 5>& numbers);

// The bytes of a results file: the records' lines, each ended by line_end, then the end marker.
std::string resultsFileBytes(const std::vector<RecordLines>& records, bool end_marker = true,
                             std::string_view line_end = "\r\n");

// Record n of a long file: "Kone n" with phase times 1, 2, 3, 4 and the total n.
std::string numberedRecord(int n);
// Records first to last (none when last < first), in that order.
std::string numberedRecords(int first, int last);

// Records 1 to count: record n is "Kone nn" (two digits) with the phase times n, n + 0.5, 0.25
// and 100 + n and the total 10 * n, all in the form the program writes them (" 7 ", " 7.5 ").
std::vector<RecordLines> koneRecords(int count);
std::string koneDescription(int n);

// What the file in the directory reads back as, item by item, up to the end marker.
struct ReadBack {
  std::vector<std::string> descriptions;
  std::vector<float> totals;
  bool endMarkerFound = false;
  // The failure that stopped the reading before the end marker, if any.
  std::string failure;
};
ReadBack readBack(const std::string& directory, std::string_view name = "vekaro42.dat");

}  // namespace nopeustesti::testing
