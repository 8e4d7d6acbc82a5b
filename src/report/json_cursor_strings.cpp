#include "report/json_cursor.h"

#include <algorithm>
#include <cstdint>

// The strings of the JSON reader: their escapes, surrogate pairs and UTF-8, checked and decoded.
namespace nopeustesti {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void appendUtf8(std::string& text, std::uint32_t code_point) {
  if (code_point < 0x80) {
    text += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    text += static_cast<char>(0xC0 | (code_point >> 6));
    text += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    text += static_cast<char>(0xE0 | (code_point >> 12));
    text += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    text += static_cast<char>(0xF0 | (code_point >> 18));
    text += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    text += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

// The byte at place, or 0x100 at the end of the text.
unsigned byteAt(std::string_view json, std::size_t place) {
  return place < json.size() ? static_cast<unsigned char>(json[place]) : 0x100;
}

[[noreturn]] void faultAt(std::string_view json, std::size_t place) {
  throw JsonFault{JsonFault::Problem::Syntax, std::min(place, json.size())};
}

void continuation(std::string_view json, std::size_t place, unsigned low, unsigned high) {
  const unsigned byte = byteAt(json, place);
  if (byte < low || byte > high) faultAt(json, place);
}

// The four hexadecimal digits at place.
std::uint32_t hexAt(std::string_view json, std::size_t place) {
  std::uint32_t value = 0;
  for (std::size_t i = place; i < place + 4; ++i) {
    const int digit = i < json.size() ? hexValue(json[i]) : -1;
    if (digit < 0) faultAt(json, i);
    value = value * 16 + static_cast<std::uint32_t>(digit);
  }
  return value;
}

// One past the \u escape at i, with the low half that must follow a high surrogate; its code
// point appended to text where it is given.
std::size_t pastUnicodeEscape(std::string_view json, std::size_t i, std::string* text) {
  std::uint32_t code_point = hexAt(json, i + 2);
  i += 6;
  if (code_point >= 0xDC00 && code_point <= 0xDFFF) faultAt(json, i - 1);
  if (code_point >= 0xD800 && code_point <= 0xDBFF) {
    if (byteAt(json, i) != '\\') faultAt(json, i);
    if (byteAt(json, i + 1) != 'u') faultAt(json, i + 1);
    const std::uint32_t low = hexAt(json, i + 2);
    i += 6;
    if (low < 0xDC00 || low > 0xDFFF) faultAt(json, i - 1);
    code_point = 0x10000 + ((code_point - 0xD800) << 10) + (low - 0xDC00);
  }
  if (text != nullptr) appendUtf8(*text, code_point);
  return i;
}

// What a one-letter escape stands for, or 0 for a letter that is none.
char escapedBy(unsigned letter) {
  switch (letter) {
    case '"':
    case '\\':
    case '/':
      return static_cast<char>(letter);
    case 'b':
      return '\b';
    case 'f':
      return '\f';
    case 'n':
      return '\n';
    case 'r':
      return '\r';
    case 't':
      return '\t';
    default:
      return 0;
  }
}

// One past the escape whose backslash is at i, decoded onto text where it is given.
std::size_t pastEscape(std::string_view json, std::size_t i, std::string* text) {
  const unsigned letter = byteAt(json, i + 1);
  if (letter == 'u') return pastUnicodeEscape(json, i, text);
  const char simple = escapedBy(letter);
  if (simple == 0) faultAt(json, i + 1);
  if (text != nullptr) *text += simple;
  return i + 2;
}

// One past the UTF-8 sequence of two to four bytes that starts at i with lead: the shortest
// form, no surrogates, nothing past U+10FFFF.
std::size_t pastUtf8Sequence(std::string_view json, std::size_t i, unsigned lead) {
  if (lead >= 0xC2 && lead <= 0xDF) {
    continuation(json, i + 1, 0x80, 0xBF);
    return i + 2;
  }
  if (lead >= 0xE0 && lead <= 0xEF) {
    continuation(json, i + 1, lead == 0xE0 ? 0xA0 : 0x80, lead == 0xED ? 0x9F : 0xBF);
    continuation(json, i + 2, 0x80, 0xBF);
    return i + 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    continuation(json, i + 1, lead == 0xF0 ? 0x90 : 0x80, lead == 0xF4 ? 0x8F : 0xBF);
    continuation(json, i + 2, 0x80, 0xBF);
    continuation(json, i + 3, 0x80, 0xBF);
    return i + 4;
  }
  faultAt(json, i);
}

}  // namespace

// One past the closing quote of the string that starts at start, checked (escapes, surrogate
// pairs, UTF-8, no control character) and decoded into text where it is given. The plain
// bytes, nearly all of an export's, are stepped over here and copied in runs between escapes.
std::size_t JsonCursor::scanString(std::size_t start, std::string* text) const {
  if (text != nullptr) text->clear();
  std::size_t i = start + 1;
  std::size_t plain_from = i;  // the bytes since the last escape, copied as they are
  for (;;) {
    const unsigned byte = byteAt(text_, i);
    if (byte == '"') break;
    if (byte == 0x100 || byte < 0x20) fault(i);
    if (byte < 0x80 && byte != '\\') {
      ++i;
      continue;
    }
    if (byte == '\\') {
      if (text != nullptr) text->append(text_, plain_from, i - plain_from);
      i = pastEscape(text_, i, text);
      plain_from = i;
      continue;
    }
    i = pastUtf8Sequence(text_, i, byte);
  }
  if (text != nullptr) text->append(text_, plain_from, i - plain_from);
  return i + 1;
}

void JsonCursor::string(std::string& text) {
  at_ = scanString(at_, &text);
}

void JsonCursor::skipString() {
  at_ = scanString(at_, nullptr);
}

}  // namespace nopeustesti
