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

// A number line: a blank, the digits of the number's default form, a blank, CR LF.
std::string numberLine(std::string_view digits);

// The six lines of one record: the description line as given, then the five number lines
// (phase 1 to 4 and the total), each given as the digits of its default form.
std::string recordBytes(std::string_view description_line,
                        const std::array<std::string_view, 5>& numbers);

// Record n of a long file: "Kone n" with phase times 1, 2, 3, 4 and the total n.
std::string numberedRecord(int n);
// Records first to last (none when last < first), in that order.
std::string numberedRecords(int first, int last);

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
