/*
 * Streams a JSON document through a buffer into a FILE that it does not close. Every value passes
 * beforeValue(), which settles commas, line breaks and indentation from the stack of open levels
 * and the flag that key() leaves. The buffer goes out when a closing bracket finds it full, at
 * finish(), and at destruction if anything remains.
 */
#include "report/json_writer.h"

#include <charconv>
#include <cmath>

namespace nopeustesti {

namespace {

// What is gathered before it is handed to the stream: large enough that the writes cost
// nothing beside making the text, small enough that a fleet's report never piles up.
constexpr std::size_t kBufferBytes = 64 * 1024;

// The length of the well-formed UTF-8 sequence at the start of text, 0 when it is not one.
std::size_t utf8SequenceLength(std::string_view text) {
  // text must not be empty, since its first byte is read at once.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  // Only the second byte has the narrowed range: E0 80 80 fails here because 0x80 is below 0xA0.
  if (byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

}  // namespace

void appendJsonString(std::string& json, std::string_view text) {
  json += '"';
  while (!text.empty()) {
    const char c = text.front();
    const std::size_t length = utf8SequenceLength(text);
    if (length == 0) {
      // One byte is replaced and the scan resumes at the next, so a cut-off E2 82 gives two
      // U+FFFD.
      json += "\xEF\xBF\xBD";
      text.remove_prefix(1);
      continue;
    }
    if (length > 1) {
      json.append(text.data(), length);
      text.remove_prefix(length);
      continue;
    }
    text.remove_prefix(1);
    switch (c) {
      case '"':
        json += "\\\"";
        break;
      case '\\':
        json += "\\\\";
        break;
      case '\n':
        json += "\\n";
        break;
      case '\r':
        json += "\\r";
        break;
      case '\t':
        json += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          static constexpr char kHex[] = "0123456789abcdef";
          json += "\\u00";
          json += kHex[static_cast<unsigned char>(c) >> 4];
          json += kHex[static_cast<unsigned char>(c) & 0xF];
        } else {
          json += c;
        }
    }
  }
  json += '"';
}

JsonWriter::JsonWriter(std::FILE* out) : out_(out) {
  // The buffer is flushed only once it has reached the limit, so the extra room takes the
  // overshoot, usually without a reallocation.
  buffer_.reserve(kBufferBytes + 4096);
}

JsonWriter::~JsonWriter() {
  if (!buffer_.empty()) std::fwrite(buffer_.data(), 1, buffer_.size(), out_);
}

void JsonWriter::newLine() {
  buffer_ += '\n';
  buffer_.append(2 * levels_.size(), ' ');
}

void JsonWriter::flushIfFull() {
  if (buffer_.size() < kBufferBytes) return;
  std::fwrite(buffer_.data(), 1, buffer_.size(), out_);
  buffer_.clear();
}

void JsonWriter::beforeValue() {
  // key() has already written the comma and the indentation, so its value follows on the same
  // line.
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (levels_.empty()) return;
  if (!levels_.back().empty) buffer_ += ',';
  levels_.back().empty = false;
  newLine();
}

void JsonWriter::key(std::string_view name) {
  // An object must be open here, since its level says whether a comma is due.
  if (!levels_.back().empty) buffer_ += ',';
  levels_.back().empty = false;
  newLine();
  appendJsonString(buffer_, name);
  buffer_ += ": ";
  after_key_ = true;
}

void JsonWriter::beginObject() {
  beforeValue();
  buffer_ += '{';
  levels_.push_back({.list = false, .empty = true});
}

void JsonWriter::beginList() {
  beforeValue();
  buffer_ += '[';
  levels_.push_back({.list = true, .empty = true});
}

void JsonWriter::close(char bracket) {
  const bool empty = levels_.back().empty;
  // The level is popped before the line break so that the bracket lines up with the line that
  // opened it; an empty level stays as {} or [].
  levels_.pop_back();
  if (!empty) newLine();
  buffer_ += bracket;
  flushIfFull();
}

void JsonWriter::endObject() {
  close('}');
}

void JsonWriter::endList() {
  close(']');
}

void JsonWriter::string(std::string_view utf8) {
  beforeValue();
  appendJsonString(buffer_, utf8);
}

void JsonWriter::number(double value) {
  beforeValue();
  if (!std::isfinite(value)) {
    buffer_ += "null";
    return;
  }
  // The longest shortest form of a double has 24 characters, as in -2.2250738585072014e-308, so
  // the digits always fit.
  char digits[32];
  const auto written = std::to_chars(digits, digits + sizeof digits, value);
  buffer_.append(digits, written.ptr);
}

void JsonWriter::count(std::uint64_t value) {
  beforeValue();
  // At most 20 digits, for 18446744073709551615.
  char digits[24];
  const auto written = std::to_chars(digits, digits + sizeof digits, value);
  buffer_.append(digits, written.ptr);
}

void JsonWriter::integer(std::int64_t value) {
  beforeValue();
  char digits[24];
  const auto written = std::to_chars(digits, digits + sizeof digits, value);
  buffer_.append(digits, written.ptr);
}

void JsonWriter::boolean(bool value) {
  beforeValue();
  buffer_ += value ? "true" : "false";
}

void JsonWriter::null() {
  beforeValue();
  buffer_ += "null";
}

void JsonWriter::optionalString(const std::optional<std::string>& value) {
  // Both arms go through beforeValue(), so a missing value still takes its place in a list or
  // after its key.
  value ? string(*value) : null();
}

void JsonWriter::optionalNumber(const std::optional<double>& value) {
  value ? number(*value) : null();
}

void JsonWriter::finish() {
  buffer_ += '\n';
  std::fwrite(buffer_.data(), 1, buffer_.size(), out_);
  // Emptied so that the destructor does not write the same bytes again.
  buffer_.clear();
}

}  // namespace nopeustesti
