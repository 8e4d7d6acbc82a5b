#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nopeustesti {

// Line and column (from 1) of the byte at offset.
std::pair<std::size_t, std::size_t> lineAndColumn(std::string_view text, std::size_t offset);

// What makes a text unreadable as JSON, and the byte where it shows: bad syntax (the faulty
// byte: the one that cannot go on, the last of a token that cannot stand where it is, or the
// end of the text), a number beyond a double (where the number starts), or lists and objects
// nested deeper than the reader allows (refused as the first too many opens).
struct JsonFault {
  enum class Problem { Syntax, NumberTooLarge, TooDeep };
  Problem problem;
  std::size_t offset;
};

enum class JsonKind : std::uint8_t { Absent, Null, Boolean, Number, String, List, Object };

// A number as JSON writes it: a whole number that fits 64 bits stays whole (its text is short
// whatever the file), any other is a double. A double below the smallest normal one reads as
// 0 whatever the library's conversion makes of it, and one beyond the largest is a fault.
struct JsonNumber {
  enum class Form : std::uint8_t { Signed, Unsigned, Float };
  Form form = Form::Float;
  std::int64_t whole = 0;
  std::uint64_t unsigned_whole = 0;
  double value = 0;  // the number as a double, whatever its form
};

// A validating pull reader of JSON text (RFC 8259: the syntax, UTF-8 in strings with their
// escapes and surrogates, numbers, a leading byte order mark), which builds nothing of its own:
// its caller takes the values it wants where it meets them and skips the others, which are
// checked all the same. Every fault throws JsonFault, at the byte where it shows. The offsets
// and the order in which faults are met are those of a reader that lexes a token at a time.
class JsonCursor {
 public:
  JsonCursor(std::string_view text, std::size_t deepest);

  // The kind of the value that starts here; a byte that starts none is a fault.
  JsonKind next();
  void null();
  bool boolean();
  JsonNumber number();
  // The number here when it is a plain decimal of up to 15 digits (as exports write their
  // times), read the quick way; false, and nothing read, for any other text, which number()
  // and the rest then read and check. whole: whether it is written without a point.
  bool plainNumber(double& value, bool& whole);
  // The string decoded into text (its escapes as UTF-8), or only checked.
  void string(std::string& text);
  void skipString();
  // Any value, checked; its objects and their keys are told to the watch where one is given
  // (to find a key given twice).
  class KeyWatch;
  void skip(KeyWatch* watch = nullptr);

  // An object: open it, then each member's key until false at its end.
  void openObject();
  bool nextKey(std::string& key);
  // A list: open it, then true before each item until false at its end.
  void openList();
  bool nextItem() { return nextMember(']'); }

  // Nothing but blanks after the value.
  void finish();

  std::size_t offset() const { return at_; }
  std::string_view text() const { return text_; }

  // Told of each object the cursor skips, and of each key in it, so that a key given twice in
  // any object is found; the path says where the object is.
  class KeyWatch {
   public:
    virtual ~KeyWatch() = default;
    virtual void enterItem(std::size_t index) = 0;
    virtual void enterMember(std::string_view key) = 0;  // valid until the matching leave()
    virtual void leave() = 0;
    virtual void objectStarts() = 0;
    virtual void keyMet(const std::string& key) = 0;
    virtual void objectEnds() = 0;
  };

 private:
  // Past the blanks: false at the closing bracket of the open list or object, which it closes;
  // true before its next member, past the comma that parts it from the one before.
  bool nextMember(char closing) {
    skipBlanks();
    if (at_ < text_.size() && text_[at_] == closing) {
      ++at_;
      first_.pop_back();
      return false;
    }
    if (first_.back() == 0) {
      if (at_ >= text_.size() || text_[at_] != ',') unexpected(at_);
      ++at_;
      skipBlanks();
    }
    first_.back() = 0;
    return true;
  }

  [[noreturn]] void fault(std::size_t offset) const;
  [[noreturn]] void unexpected(std::size_t start) const;
  void skipBlanks() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\r' || text_[at_] == '\t')) {
      ++at_;
    }
  }
  void open();
  void literal(std::string_view word);
  std::size_t endOfNumber(std::size_t start) const;
  JsonNumber converted(std::size_t start, std::size_t end) const;
  std::size_t scanString(std::size_t start, std::string* text) const;

  std::string_view text_;
  std::size_t at_ = 0;
  std::size_t deepest_;
  std::vector<char> first_;  // for each open list or object: whether no item was read yet
};

}  // namespace nopeustesti
