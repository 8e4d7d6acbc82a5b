/*
 * Turns text and numbers into JSON tokens ready to be placed in a document. A number that JSON
 * cannot express, infinite or not a number, becomes null.
 */
#include "cli/json_text.h"

#include <cmath>
#include <cstdio>

#include "console/number_format.h"

namespace nopeustesti {

std::string jsonString(std::string_view utf8) {
  std::string text = "\"";
  for (const char c : utf8) {
    switch (c) {
      case '"':
        text += "\\\"";
        break;
      case '\\':
        text += "\\\\";
        break;
      case '\n':
        text += "\\n";
        break;
      case '\r':
        text += "\\r";
        break;
      case '\t':
        text += "\\t";
        break;
      default:
        // Without the cast, the bytes of a multi-byte UTF-8 character would be negative where char
        // is signed, and be escaped as if they were control characters.
        if (static_cast<unsigned char>(c) < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned char>(c));
          text += escape;
        } else {
          text += c;
        }
    }
  }
  text += '"';
  return text;
}

std::string jsonNumber(double value, int decimals) {
  if (!std::isfinite(value)) return "null";
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string jsonFromNumberForm(float value) {
  std::string text(defaultNumberForm(value).view());
  text = text.substr(text.find_first_not_of(' '));
  text.resize(text.find_last_not_of(' ') + 1);
  if (text == "NaN" || text.ends_with("INF")) return "null";
  // JSON wants a digit before the point: .5 becomes 0.5 here, and -.5 becomes -0.5 below.
  if (text.front() == '.') text.insert(0, "0");
  if (text.starts_with("-.")) text.insert(1, "0");
  return text;
}

}  // namespace nopeustesti
