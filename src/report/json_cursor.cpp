/*
 * Walks JSON text once from front to back, checking it and handing over values as they are met.
 * The state is at_, the next byte to read, and first_, with one entry for each list or object
 * still open. A caller asks next() for the kind, then makes the call for that kind, which moves
 * at_ past the value; an opened list or object is read until nextItem() or nextKey() returns
 * false, which closes it. The first fault ends the walk by throwing JsonFault.
 */
#include "report/json_cursor.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <limits>

namespace nopeustesti {

namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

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

JsonCursor::JsonCursor(std::string_view text, std::size_t deepest)
    : text_(text), deepest_(deepest) {
  // open() refuses to go beyond deepest entries, so this one allocation lasts for the whole text.
  first_.reserve(deepest);
  // A byte order mark may stand first; a start of one that goes on otherwise is a fault.
  if (!text_.empty() && text_[0] == '\xEF') {
    if (text_.size() < 2 || text_[1] != '\xBB') fault(std::min<std::size_t>(1, text_.size()));
    if (text_.size() < 3 || text_[2] != '\xBF') fault(2);
    at_ = 3;
  }
}

void JsonCursor::fault(std::size_t offset) const {
  throw JsonFault{JsonFault::Problem::Syntax, std::min(offset, text_.size())};
}

// What stands at start cannot stand there: the fault is at the last byte of the token it
// begins, or where that token itself goes wrong.
void JsonCursor::unexpected(std::size_t start) const {
  if (start >= text_.size()) fault(text_.size());
  const char c = text_[start];
  if (c == '"') fault(scanString(start, nullptr) - 1);
  // With {12:0} a key is wanted at offset 1; the number ends at 3, so the fault is at offset 2,
  // its last digit.
  if (c == '-' || isDigit(c)) fault(endOfNumber(start) - 1);
  for (const std::string_view word : {"true", "false", "null"}) {
    if (c != word.front()) continue;
    for (std::size_t i = 1; i < word.size(); ++i) {
      if (start + i >= text_.size() || text_[start + i] != word[i]) fault(start + i);
    }
    fault(start + word.size() - 1);
  }
  fault(start);
}

// Consumes only the blanks and judges by one byte, so "tru" is a Boolean here and faults later in
// boolean().
JsonKind JsonCursor::next() {
  skipBlanks();
  if (at_ >= text_.size()) fault(text_.size());
  switch (text_[at_]) {
    case '{':
      return JsonKind::Object;
    case '[':
      return JsonKind::List;
    case '"':
      return JsonKind::String;
    case 't':
    case 'f':
      return JsonKind::Boolean;
    case 'n':
      return JsonKind::Null;
    default:
      if (text_[at_] == '-' || isDigit(text_[at_])) return JsonKind::Number;
      unexpected(at_);
  }
}

void JsonCursor::literal(std::string_view word) {
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (at_ + i >= text_.size() || text_[at_ + i] != word[i]) fault(at_ + i);
  }
  // What follows the word is not looked at: in [nullx] the x is refused by nextMember(), which
  // wants a comma or the bracket.
  at_ += word.size();
}

void JsonCursor::null() {
  literal("null");
}

bool JsonCursor::boolean() {
  const bool value = text_[at_] == 't';
  literal(value ? "true" : "false");
  return value;
}

// One past the number that starts at start, checked as JSON writes numbers.
std::size_t JsonCursor::endOfNumber(std::size_t start) const {
  std::size_t i = start;
  const auto digitAt = [&](std::size_t place) {
    return place < text_.size() && isDigit(text_[place]);
  };
  if (text_[i] == '-') ++i;
  if (!digitAt(i)) fault(i);
  // A leading 0 stands alone: in [012] the number ends after the 0, and the 12 left over faults
  // where a comma should be.
  if (text_[i] == '0') {
    ++i;
  } else {
    while (digitAt(i)) ++i;
  }
  if (i < text_.size() && text_[i] == '.') {
    ++i;
    if (!digitAt(i)) fault(i);
    while (digitAt(i)) ++i;
  }
  if (i < text_.size() && (text_[i] == 'e' || text_[i] == 'E')) {
    ++i;
    if (i < text_.size() && (text_[i] == '+' || text_[i] == '-')) ++i;
    if (!digitAt(i)) fault(i);
    while (digitAt(i)) ++i;
  }
  return i;
}

void JsonCursor::open() {
  if (first_.size() == deepest_) throw JsonFault{JsonFault::Problem::TooDeep, at_};
  first_.push_back(1);
  ++at_;
}

void JsonCursor::openObject() {
  open();
}

void JsonCursor::openList() {
  open();
}

bool JsonCursor::nextKey(std::string& key) {
  if (!nextMember('}')) return false;
  // Also where a trailing comma is caught: in {"a":1,} nextMember() has passed the comma and
  // returned true, and the brace is no key.
  if (at_ >= text_.size() || text_[at_] != '"') unexpected(at_);
  at_ = scanString(at_, &key);
  skipBlanks();
  if (at_ >= text_.size() || text_[at_] != ':') unexpected(at_);
  ++at_;
  return true;
}

void JsonCursor::skip(KeyWatch* watch) {
  switch (next()) {
    case JsonKind::Null:
      null();
      return;
    case JsonKind::Boolean:
      boolean();
      return;
    case JsonKind::Number: {
      // Only an exponent, or more digits than any double has, can take a number out of range.
      const std::size_t end = endOfNumber(at_);
      const std::string_view written = text_.substr(at_, end - at_);
      // Up to 300 characters without an exponent stay below 1e300, within a double's range of
      // about 1.8e308, so checking the syntax is enough; number() is called for the fault it may
      // throw.
      if (written.size() > 300 || written.find_first_of("eE") != std::string_view::npos) {
        number();
      } else {
        at_ = end;
      }
      return;
    }
    case JsonKind::String:
      skipString();
      return;
    case JsonKind::List: {
      openList();
      for (std::size_t index = 0; nextItem(); ++index) {
        if (watch != nullptr) watch->enterItem(index);
        skip(watch);
        if (watch != nullptr) watch->leave();
      }
      return;
    }
    case JsonKind::Object: {
      openObject();
      if (watch != nullptr) watch->objectStarts();
      // Each level of the recursion has its own key, so the view given to enterMember() stays
      // valid through the nested skip() until leave().
      std::string key;
      while (nextKey(key)) {
        if (watch != nullptr) {
          // Told before enterMember(), while the watch's path still ends at the object that holds
          // the key.
          watch->keyMet(key);
          watch->enterMember(key);
        }
        skip(watch);
        if (watch != nullptr) watch->leave();
      }
      if (watch != nullptr) watch->objectEnds();
      return;
    }
    case JsonKind::Absent:
      break;
  }
}

void JsonCursor::finish() {
  skipBlanks();
  if (at_ != text_.size()) unexpected(at_);
}

}  // namespace nopeustesti
