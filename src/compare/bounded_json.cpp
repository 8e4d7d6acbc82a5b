/*
 * Finds the line and column of a byte offset, and empties JSON values from the inside out.
 */
#include "compare/bounded_json.h"

#include <algorithm>

namespace nopeustesti {

// Line and column (from 1) of the byte at offset.
std::pair<std::size_t, std::size_t> lineAndColumn(std::string_view text, std::size_t offset) {
  offset = std::min(offset, text.size());
  std::size_t line = 1;
  std::size_t column = 1;
  for (std::size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return {line, column};
}

void tearDown(nlohmann::json& value) noexcept {
  if (value.is_array()) {
    nlohmann::json::array_t& elements = value.get_ref<nlohmann::json::array_t&>();
    for (nlohmann::json& element : elements) tearDown(element);
    // Lists and objects inside are empty by now, so destroying them has nothing to move.
    elements.clear();
  } else if (value.is_object()) {
    nlohmann::json::object_t& members = value.get_ref<nlohmann::json::object_t&>();
    for (auto& member : members) tearDown(member.second);
    members.clear();
  }
}

}  // namespace nopeustesti
