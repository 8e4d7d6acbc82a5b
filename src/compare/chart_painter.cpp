/*
 * Shortens texts to a given width by dropping characters and measuring again with the painter's
 * own width, so the result depends on the font set at the time. Cuts fall only where a UTF-8
 * character begins, and a bare ellipsis comes back even when it is itself too wide.
 */
#include "compare/chart_painter.h"

#include <cstddef>
#include <vector>

namespace nopeustesti {

std::string ChartPainter::fitted(const std::string& text, double width_px) {
  if (width(text) <= width_px) return text;
  std::size_t end = text.size();
  while (end > 0) {
    // Back to the lead byte of the last character left, which goes with the rest.
    do {
      --end;
    } while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80);
    const std::string cut = text.substr(0, end) + "\u2026";
    if (width(cut) <= width_px) return cut;
  }
  return "\u2026";
}

std::string ChartPainter::fittedInMiddle(const std::string& text, double width_px) {
  if (width(text) <= width_px) return text;
  std::vector<std::size_t> starts;  // where each character begins
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
  }
  // Starts at one character fewer than the whole; an odd count favours the start, so keeping 5 of
  // "abcdefg" gives "abc…fg".
  for (std::size_t kept = starts.size(); kept-- > 0;) {
    const std::size_t head = (kept + 1) / 2;
    const std::size_t tail = kept - head;
    const std::size_t head_end = head < starts.size() ? starts[head] : text.size();
    // Without a tail the index would be one past the last start.
    const std::size_t tail_start = tail == 0 ? text.size() : starts[starts.size() - tail];
    const std::string cut = text.substr(0, head_end) + "\u2026" + text.substr(tail_start);
    if (width(cut) <= width_px) return cut;
  }
  return "\u2026";
}

}  // namespace nopeustesti
