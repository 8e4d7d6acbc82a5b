#pragma once

#include <string>
#include <string_view>

namespace nopeustesti {

// A JSON string literal of UTF-8 text, quotes included: quotes, backslashes and control
// characters escaped.
std::string jsonString(std::string_view utf8);

// A JSON number with a fixed number of decimals; a value that JSON cannot hold (NaN, infinity)
// becomes null.
std::string jsonNumber(double value, int decimals);

// A single as JSON in the default number form, as the program writes and shows it: without the
// blanks around it and with the zero before the point that JSON needs.
std::string jsonFromNumberForm(float value);

}  // namespace nopeustesti
