#include "report/json_cursor.h"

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

}  // namespace

// One past the closing quote of the string that starts at start, checked (escapes, surrogate
// pairs, UTF-8, no control character) and decoded into text where it is given.
std::size_t JsonCursor::scanString(std::size_t start, std::string* text) const {
  const std::size_t size = text_.size();
  const auto byteAt = [&](std::size_t place) -> unsigned {
    return place < size ? static_cast<unsigned char>(text_[place]) : 0x100;  // 0x100: the end
  };
  const auto continuation = [&](std::size_t place, unsigned low, unsigned high) {
    const unsigned byte = byteAt(place);
    if (byte < low || byte > high) fault(place);
  };
  const auto hexAt = [&](std::size_t place) {
    std::uint32_t value = 0;
    for (std::size_t i = place; i < place + 4; ++i) {
      const int digit = i < size ? hexValue(text_[i]) : -1;
      if (digit < 0) fault(i);
      value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    return value;
  };
  if (text != nullptr) text->clear();
  std::size_t i = start + 1;
  std::size_t plain_from = i;  // the bytes since the last escape, copied as they are
  for (;;) {
    const unsigned byte = byteAt(i);
    if (byte == '"') break;
    if (byte == 0x100 || byte < 0x20) fault(i);
    if (byte < 0x80 && byte != '\\') {
      ++i;
      continue;
    }
    if (byte == '\\') {
      if (text != nullptr) text->append(text_, plain_from, i - plain_from);
      const unsigned escaped = byteAt(i + 1);
      char simple = 0;
      switch (escaped) {
        case '"':
        case '\\':
        case '/':
          simple = static_cast<char>(escaped);
          break;
        case 'b':
          simple = '\b';
          break;
        case 'f':
          simple = '\f';
          break;
        case 'n':
          simple = '\n';
          break;
        case 'r':
          simple = '\r';
          break;
        case 't':
          simple = '\t';
          break;
        case 'u': {
          std::uint32_t code_point = hexAt(i + 2);
          i += 6;
          if (code_point >= 0xDC00 && code_point <= 0xDFFF) fault(i - 1);
          if (code_point >= 0xD800 && code_point <= 0xDBFF) {
            if (byteAt(i) != '\\') fault(i);
            if (byteAt(i + 1) != 'u') fault(i + 1);
            const std::uint32_t low = hexAt(i + 2);
            i += 6;
            if (low < 0xDC00 || low > 0xDFFF) fault(i - 1);
            code_point = 0x10000 + ((code_point - 0xD800) << 10) + (low - 0xDC00);
          }
          if (text != nullptr) appendUtf8(*text, code_point);
          plain_from = i;
          continue;
        }
        default:
          fault(i + 1);
      }
      if (text != nullptr) *text += simple;
      i += 2;
      plain_from = i;
      continue;
    }
    // UTF-8 of two to four bytes, the shortest form, no surrogates, nothing past U+10FFFF.
    if (byte >= 0xC2 && byte <= 0xDF) {
      continuation(i + 1, 0x80, 0xBF);
      i += 2;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      continuation(i + 1, byte == 0xE0 ? 0xA0 : 0x80, byte == 0xED ? 0x9F : 0xBF);
      continuation(i + 2, 0x80, 0xBF);
      i += 3;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
      continuation(i + 1, byte == 0xF0 ? 0x90 : 0x80, byte == 0xF4 ? 0x8F : 0xBF);
      continuation(i + 2, 0x80, 0xBF);
      continuation(i + 3, 0x80, 0xBF);
      i += 4;
    } else {
      fault(i);
    }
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
