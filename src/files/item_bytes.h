#pragma once

namespace nopeustesti {

// The bytes that give the results file's text its shape, as the item reader takes them.
inline constexpr char kBlank = ' ';
inline constexpr char kComma = ',';
inline constexpr char kQuote = '"';
inline constexpr char kCarriageReturn = '\r';
inline constexpr char kLineFeed = '\n';
// Old editors ended text files with Ctrl-Z. Such a byte ends the text when nothing that could
// be an item follows it; with more behind it, it is damage (OpenFile::damagedEndMarkLine).
inline constexpr char kEndMark = 26;

// Bytes that the item reader reads as no item at all: blanks, line ends and end marks.
inline bool readsAsNothing(char c) {
  return c == kBlank || c == kCarriageReturn || c == kLineFeed || c == kEndMark;
}

}  // namespace nopeustesti
