#pragma once

#include <cstddef>
#include <string>
#include <type_traits>
#include <vector>

#include "text/messages.h"

namespace nopeustesti {

// The comparison's messages quote the files' own texts (descriptions, versions, their own
// warnings), which may hold any byte, a NUL too: passed to printf's %s as C strings they would
// end at the first NUL, and with them whatever the message says after it, the entries it names
// among them. So every text goes in as a std::string and comes out whole: printf fills the
// message with a marker in its place (translations may reorder their blanks, and the numbers
// keep printf's forms), and the markers are then replaced by the texts in one pass, which never
// looks into a text it put in.

namespace whole_text {

// The marker of the text at a place: bytes that no message of the catalogue and no number
// holds.
inline constexpr char kMarkerStart = '\x01';
inline constexpr char kMarkerEnd = '\x02';

// The message with each marker replaced by its text.
std::string withTextsIn(const std::string& filled, const std::vector<const std::string*>& texts);

template <typename Value>
decltype(auto) passed(const Value& value, std::vector<std::string>& markers,
                      std::vector<const std::string*>& texts) {
  if constexpr (std::is_same_v<Value, std::string>) {
    markers.push_back(kMarkerStart + std::to_string(texts.size()) + kMarkerEnd);
    texts.push_back(&value);
    return markers.back().c_str();
  } else {
    return value;
  }
}

}  // namespace whole_text

// formatted(), with every std::string argument whole, whatever bytes it holds: a text from a
// file goes in as a std::string, never as a C string (the program's own, such as tr()'s, may).
template <typename... Values>
std::string formattedWhole(const char* format, const Values&... values) {
  std::vector<std::string> markers;
  markers.reserve(sizeof...(Values));  // their c_str() stay where they are
  std::vector<const std::string*> texts;
  texts.reserve(sizeof...(Values));
  return whole_text::withTextsIn(formatted(format, whole_text::passed(values, markers, texts)...),
                                 texts);
}

}  // namespace nopeustesti
