#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nopeustesti {

// JSON written as it is produced, indented by two blanks a level, so that a report of any size
// never exists whole in memory. Calls must nest as the document does: key() before every value
// inside an object, none inside a list. Text that is not valid UTF-8 (file names are bytes) is
// written with U+FFFD in place of each bad sequence, so that the output always parses.
class JsonWriter {
 public:
  explicit JsonWriter(std::FILE* out);
  // Writes what is still buffered; finish() should have been called for a whole document.
  ~JsonWriter();
  JsonWriter(const JsonWriter&) = delete;
  JsonWriter& operator=(const JsonWriter&) = delete;

  void beginObject();
  void endObject();
  void beginList();
  void endList();
  void key(std::string_view name);

  void string(std::string_view utf8);
  void number(double value);  // the shortest form that reads back the same; null if not finite
  void count(std::uint64_t value);
  void integer(std::int64_t value);
  void boolean(bool value);
  void null();

  void optionalString(const std::optional<std::string>& value);
  void optionalNumber(const std::optional<double>& value);

  // Ends the document with a line end and hands everything to the stream.
  void finish();

 private:
  void beforeValue();
  void close(char bracket);
  void newLine();
  void flushIfFull();

  std::FILE* out_;
  std::string buffer_;
  struct Level {
    bool list;
    bool empty;
  };
  std::vector<Level> levels_;
  bool after_key_ = false;
};

// The JSON string literal of text, quotes included, as JsonWriter writes it.
void appendJsonString(std::string& json, std::string_view text);

}  // namespace nopeustesti
