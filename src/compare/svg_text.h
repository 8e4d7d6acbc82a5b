#pragma once

#include <string>
#include <string_view>

namespace nopeustesti {

// Appends text to an XML document as character data or an attribute's value between double
// quotes: & < > and " as references, and whatever XML 1.0 cannot hold or a reader should not
// get as a character (malformed UTF-8, control characters but tab and line feed, noncharacters)
// as U+FFFD, so that no text from a file can break the document.
void appendXmlText(std::string& xml, std::string_view text);

// A length or coordinate in an SVG: at most two decimals, no trailing zeros, no exponent, and
// 0 for what is not finite; past a billion, a billion.
void appendSvgNumber(std::string& svg, double value);

}  // namespace nopeustesti
