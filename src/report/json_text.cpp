/*
 * Turns single values into JSON tokens, each call standing alone with no state kept between them.
 * Numbers that JSON cannot express come out as null, which keeps the surrounding document
 * parseable.
 */
#include "report/json_text.h"

#include <cmath>
#include <cstdio>
#include <string_view>

#include "text/messages.h"
#include "text/number_format.h"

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
  return formatted("%.*f", decimals, value);
}

std::string jsonFromNumberForm(float value) {
  const NumberText form = defaultNumberForm(value);
  std::string_view digits = form.withoutBlanks();
  if (digits == "NaN" || digits.ends_with("INF")) return "null";
  // JSON wants a digit before the point: ".5" becomes "0.5", "-.5" becomes "-0.5".
  std::string text;
  text.reserve(digits.size() + 1);
  // The sign goes out first so that a leading point, if there is one, starts what remains.
  if (digits.starts_with('-')) {
    text.push_back('-');
    digits.remove_prefix(1);
  }
  if (digits.starts_with('.')) text.push_back('0');
  text.append(digits.data(), digits.size());
  return text;
}

}  // namespace nopeustesti
