/*
 * Rebuilds a printf-filled message in one left-to-right pass, copying the stretches between
 * markers and appending the text that each marker numbers.
 */
#include "report/whole_text.h"

namespace nopeustesti::whole_text {

std::string withTextsIn(const std::string& filled, const std::vector<const std::string*>& texts) {
  std::string message;
  message.reserve(filled.size());
  std::size_t from = 0;
  for (;;) {
    const std::size_t start = filled.find(kMarkerStart, from);
    const std::size_t end = filled.find(kMarkerEnd, start);
    if (start == std::string::npos || end == std::string::npos) break;
    message.append(filled, from, start - from);
    std::size_t place = 0;
    // The digits between the marker bytes build the index: "12" gives 1, then 1 * 10 + 2 = 12.
    for (std::size_t i = start + 1; i < end; ++i) place = place * 10 + (filled[i] - '0');
    if (place < texts.size()) message += *texts[place];
    from = end + 1;
  }
  message.append(filled, from, std::string::npos);
  return message;
}

}  // namespace nopeustesti::whole_text
